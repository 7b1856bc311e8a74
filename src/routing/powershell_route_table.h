#pragma once
#include "routing/route_table.h"

namespace velmora {

// The routes of Windows: the PowerShell networking cmdlets for the endpoint pin and its
// diagnosis, netsh for on-link routes on the tunnel adapter. The engine routes the
// tunnel's allowed addresses itself and every route lives in the active store, so the
// route set and the clean-up need nothing here.
class PowerShellRouteTable : public RouteTable
{
public:
    explicit PowerShellRouteTable(CommandRunner runner);

    QCoro::Task<QList<DefaultRouteCandidate>> defaultRoutes() override;
    QCoro::Task<bool> pinEndpoint(QString address, DefaultRouteCandidate via) override;
    QCoro::Task<> unpinEndpoint(QString address) override;
    QCoro::Task<CommandResult> endpointInterface(QString address) override;
    QCoro::Task<TunnelRouteOutcome> addTunnelRoute(QString prefix) override;
    QCoro::Task<> routeTunnelSet(QStringList routeSet, QString endpointHost) override;
    QCoro::Task<> removeOwnRoutes() override;

private:
    CommandRunner m_runner;
};

}
