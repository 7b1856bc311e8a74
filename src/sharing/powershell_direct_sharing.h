#pragma once
#include "sharing/routed_direct_sharing.h"
#include "tunnel/command_runner.h"

namespace velmora {

// Direct routed sharing on Windows, driven by PowerShell: 10.66.0.1/16 on the console
// adapter, forwarding on it and on the tunnel, no translation.
class PowerShellDirectSharing : public RoutedDirectSharing
{
public:
    PowerShellDirectSharing(CommandRunner runner, SharingLogSink log, DirectServices services, QString programPath);

    QCoro::Task<InterfaceSnapshot> setUp(QString adapter, ConsoleAllocation allocation) override;
    QCoro::Task<bool> tearDown(std::optional<QString> adapter, std::optional<InterfaceSnapshot> snapshot) override;
    QCoro::Task<RoutedHealth> checkHealth(QString adapter) override;
    std::shared_ptr<RoutedDirectSharing> withLog(SharingLogSink log) const override;

private:
    CommandRunner m_runner;
    QString m_programPath;
};

}
