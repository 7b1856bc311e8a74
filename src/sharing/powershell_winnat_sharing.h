#pragma once
#include "sharing/watched_winnat_sharing.h"
#include "tunnel/command_runner.h"

namespace velmora {

// WinNAT sharing on Windows, driven by PowerShell: 192.168.137.1/24 on the console adapter,
// the NAT "VelmoraShare" on its network, forwarding and weak-host settings on the tunnel;
// health from the NAT's own session table.
class PowerShellWinNatSharing : public WatchedWinNatSharing
{
public:
    PowerShellWinNatSharing(CommandRunner runner, SharingLogSink log, WinNatServices services);

    QCoro::Task<InterfaceSnapshot> setUp(QString adapter) override;
    QCoro::Task<bool> tearDown(std::optional<QString> adapter, std::optional<InterfaceSnapshot> snapshot) override;
    std::shared_ptr<WatchedWinNatSharing> withLog(SharingLogSink log) const override;

protected:
    QCoro::Task<WinNatCheck> examine(QString adapter) override;

private:
    CommandRunner m_runner;
};

}
