#pragma once
#include "sharing/watched_winnat_sharing.h"
#include "tunnel/command_runner.h"

#include <QStringList>

namespace velmora {

// WinNAT sharing with the kernel's own tools: the plain method's masquerading out of the
// tunnel, in a table of its own, with 192.168.137.1/24 and MTU 1384 on the console adapter
// and forwarding on it and on the tunnel adapter. Its health comes from the kernel's
// connection tracking: a console flow translated to the tunnel's address is good; one
// translated to another address towards a destination routed into the tunnel is bad.
class LinuxWinNatSharing : public WatchedWinNatSharing
{
public:
    static const QString kTable;
    // At most this many distinct destinations are looked up per check.
    static constexpr int kDestinationsExamined = 8;

    LinuxWinNatSharing(CommandRunner runner, SharingLogSink log, WinNatServices services);

    QCoro::Task<InterfaceSnapshot> setUp(QString adapter) override;
    QCoro::Task<bool> tearDown(std::optional<QString> adapter, std::optional<InterfaceSnapshot> snapshot) override;
    std::shared_ptr<WatchedWinNatSharing> withLog(SharingLogSink log) const override;

protected:
    QCoro::Task<WinNatCheck> examine(QString adapter) override;

private:
    struct Outcome
    {
        std::optional<InterfaceSnapshot> snapshot;
        std::optional<InterfaceSnapshot> before; // read, so changes may have been made
        QString failure;
    };

    QCoro::Task<CommandResult> run(QString program, QStringList arguments) const;
    QCoro::Task<Outcome> build(QString adapter) const;
    QCoro::Task<bool> setForwarding(QString link, bool on) const;
    QCoro::Task<WinNatCheck> judgeSessions(QString tunnelAddress) const;

    CommandRunner m_runner;
};

}
