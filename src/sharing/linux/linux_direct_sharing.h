#pragma once
#include "sharing/routed_direct_sharing.h"
#include "tunnel/command_runner.h"

#include <QStringList>

namespace velmora {

// Direct routed sharing with the kernel's own tools: 10.66.0.1/16 and MTU 1384 on the
// console adapter, IPv4 forwarding on it and on the tunnel adapter, no translation. The
// checks of the Windows set-up that mean something here are made with the same messages.
// The snapshot keeps the adapter's forwarding, its MTU and whether it had an address from
// DHCP; the teardown puts forwarding and MTU back (the DHCP address is never touched).
class LinuxDirectSharing : public RoutedDirectSharing
{
public:
    LinuxDirectSharing(CommandRunner runner, SharingLogSink log, DirectServices services);

    QCoro::Task<InterfaceSnapshot> setUp(QString adapter, ConsoleAllocation allocation) override;
    QCoro::Task<bool> tearDown(std::optional<QString> adapter, std::optional<InterfaceSnapshot> snapshot) override;
    QCoro::Task<RoutedHealth> checkHealth(QString adapter) override;
    std::shared_ptr<RoutedDirectSharing> withLog(SharingLogSink log) const override;

private:
    struct Outcome
    {
        std::optional<InterfaceSnapshot> snapshot;
        QString failure;
    };

    QCoro::Task<CommandResult> run(QString program, QStringList arguments) const;
    QCoro::Task<Outcome> build(QString adapter, QString console) const;
    QCoro::Task<bool> setForwarding(QString link, bool on) const;

    CommandRunner m_runner;
};

}
