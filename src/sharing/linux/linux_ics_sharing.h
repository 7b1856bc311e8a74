#pragma once
#include "sharing/ics_sharing.h"
#include "sharing/sharing_log.h"
#include "tunnel/command_runner.h"

#include <QStringList>

namespace velmora {

class SharingValues;

// The plain method with the kernel's own tools: 192.168.137.1/24 on the console adapter,
// IPv4 forwarding, MTU 1384, and one nftables table of ours that masquerades the console
// network out of the tunnel adapter. The table carries the adapter and the forwarding value
// from before in its comment, so a stop (or the next start after a crash) puts back exactly
// what was changed. Lines go to the sink with the prefix "اشتراک — ".
class LinuxIcsSharing : public IcsSharing
{
public:
    static const QString kTable;       // the plain method's table
    static const QString kWinNatTable; // WinNAT's, removed at start-up like the Windows NAT

    LinuxIcsSharing(CommandRunner runner, SharingLogSink log, SharingValues& values);

    QCoro::Task<QList<ShareableAdapter>> listAdapters() override;
    QCoro::Task<bool> tunnelIsSharedPublic() override;
    QCoro::Task<std::optional<IcsStatus>> icsStatus() override;
    QCoro::Task<std::optional<QString>> dhcpPortOwner() override;
    QCoro::Task<ConsoleSettings> startCableIcs(QString adapter, QString dns2) override;
    QCoro::Task<> stopCableIcs(QString adapter) override;
    QCoro::Task<bool> assignConsoleDnsAddress(QString address, QString adapter, bool skipAsSource) override;
    QCoro::Task<bool> openConsoleDnsFirewall() override;
    QCoro::Task<> removeConsoleDnsAddress() override;
    QCoro::Task<> disableAllIcs() override;
    QCoro::Task<bool> dropLeftoverNatAndCheckTunnel() override;
    QCoro::Task<> resetConsoleMtus() override;
    void log(const QString& text) override;

private:
    QCoro::Task<CommandResult> run(QString program, QStringList arguments);
    // The failure text of the first step that failed, or none when all succeeded.
    QCoro::Task<std::optional<QString>> buildSharing(QString adapter);

    CommandRunner m_runner;
    SharingLogSink m_log;
    SharingValues& m_values;
};

}
