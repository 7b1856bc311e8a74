#pragma once
#include "sharing/ics_sharing.h"
#include "sharing/sharing_log.h"
#include "tunnel/command_runner.h"

namespace velmora {

class SharingValues;

// The plain method on Windows: Internet Connection Sharing from the tunnel to the console
// adapter, driven by PowerShell. Lines go to the sink with the prefix "اشتراک — ".
class PowerShellIcsSharing : public IcsSharing
{
public:
    PowerShellIcsSharing(CommandRunner runner, SharingLogSink log, SharingValues& values, QString programPath);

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
    CommandRunner m_runner;
    SharingLogSink m_log;
    SharingValues& m_values;
    QString m_programPath;
};

}
