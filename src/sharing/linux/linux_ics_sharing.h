#pragma once
#include "sharing/ics_sharing.h"
#include "sharing/sharing_log.h"
#include "tunnel/command_runner.h"

#include <QStringList>

namespace velmora {

class PlainWatch;
class SharingStateFile;
class SharingValues;
struct PlainRecord;

// What a look at running plain sharing found: all in place, forwarding switched off on
// the adapter or the tunnel, the gateway address or the table gone, the cable out, no
// tunnel adapter (the connection's own business), or the look itself failed.
enum class PlainHealth { ok, forwardingOff, needsRebuild, down, tunnelDown, failed };

// The process-wide things the plain method works with.
struct PlainServices
{
    SharingValues& values;
    SharingStateFile& file;
    PlainWatch& watch;

    static PlainServices process();
};

// The plain method with the kernel's own tools: 192.168.137.1/24 and MTU 1384 on the console
// adapter, forwarding on it and on the tunnel adapter, and one nftables table of ours that
// masquerades the console network out of the tunnel adapter. The adapter's and the
// tunnel's settings from before go into the sharing state file before anything changes, so
// a stop (or the next start after a crash) puts back exactly those, whatever the kernel's
// tables still hold. Lines go to the sink with the prefix "اشتراک — ".
class LinuxIcsSharing : public IcsSharing
{
public:
    static const QString kTable;       // the plain method's table
    static const QString kWinNatTable; // WinNAT's, removed at start-up like the Windows NAT

    LinuxIcsSharing(CommandRunner runner, SharingLogSink log, PlainServices services);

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
    QCoro::Task<bool> sharingLeftBehind() override;
    QCoro::Task<> refitToNewTunnel(QString adapter) override;
    void log(const QString& text) override;

    // The health watch's look and its repair; neither raises.
    QCoro::Task<PlainHealth> examine(QString adapter);
    QCoro::Task<> repair(QString adapter, PlainHealth health);

private:
    QCoro::Task<CommandResult> run(QString program, QStringList arguments) const;
    // The failure text of the first step that failed, or none when all succeeded.
    QCoro::Task<std::optional<QString>> buildSharing(QString adapter);
    // The settings from before of the adapter and the tunnel.
    QCoro::Task<PlainRecord> readBefore(QString adapter);
    // Puts back what the record says and clears it; without a record, only the table and
    // the gateway address of the adapter it names go. True when a record was put back.
    QCoro::Task<bool> undo();
    QCoro::Task<bool> setForwarding(QString link, bool on);

    CommandRunner m_runner;
    SharingLogSink m_log;
    PlainServices m_services;
};

}
