#pragma once
#include "routing/route_table.h"

namespace velmora {

// The kernel's IPv4 table through iproute2 (`ip`, its arguments passed as they are, no
// shell). Every route added carries the routing protocol number of ours, so the take-down
// and the clean-up after a crash remove exactly those.
class KernelRouteTable : public RouteTable
{
public:
    explicit KernelRouteTable(CommandRunner runner);

    QCoro::Task<QList<DefaultRouteCandidate>> defaultRoutes() override;
    QCoro::Task<bool> pinEndpoint(QString address, DefaultRouteCandidate via) override;
    QCoro::Task<> unpinEndpoint(QString address) override;
    QCoro::Task<CommandResult> endpointInterface(QString address) override;
    QCoro::Task<TunnelRouteOutcome> addTunnelRoute(QString prefix) override;
    QCoro::Task<> routeTunnelSet(QStringList routeSet, QString endpointHost) override;
    QCoro::Task<> removeOwnRoutes() override;

    // The arguments of `ip` for each change, as run.
    static QStringList pinArguments(const QString& address, const DefaultRouteCandidate& via);
    static QStringList unpinArguments(const QString& address);
    static QStringList tunnelRouteArguments(const QString& prefix);
    static QStringList removeOwnArguments();

private:
    CommandRunner m_runner;
};

}
