#pragma once
#include "routing/default_route_candidate.h"
#include "tunnel/command_runner.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <memory>

namespace velmora {

// What `addTunnelRoute` reports: success, or the command's output on failure.
struct TunnelRouteOutcome
{
    bool added = false;
    QString output;

    // "مسیر <prefix> اضافه نشد: <trimmed output>", the detail of a failed addition.
    QString failureDetail(const QString& prefix) const;
};

// The machine's IPv4 routing as the route manager changes it, one implementation per
// system: the Windows networking cmdlets and netsh, or the kernel's table through iproute2.
// Every route added here can be told apart from the machine's own, so only these are
// removed again. Nothing here throws.
class RouteTable
{
public:
    virtual ~RouteTable() = default;

    // The IPv4 default routes, in the order the system lists them.
    virtual QCoro::Task<QList<DefaultRouteCandidate>> defaultRoutes() = 0;
    // A host route to the address through the candidate's interface and next hop, metric 1,
    // replacing an earlier pin to it. True when it is in place.
    virtual QCoro::Task<bool> pinEndpoint(QString address, DefaultRouteCandidate via) = 0;
    // Removes the pin to the address; the outcome is not reported.
    virtual QCoro::Task<> unpinEndpoint(QString address) = 0;
    // The name of the interface that carries traffic to the address, in the output of a
    // result with exit code 0 (empty when unknown); exit code -1 with the error's text when
    // the lookup could not run.
    virtual QCoro::Task<CommandResult> endpointInterface(QString address) = 0;
    // An on-link route for the prefix on the tunnel's interface; one already there counts.
    virtual QCoro::Task<TunnelRouteOutcome> addTunnelRoute(QString prefix) = 0;
    // Every prefix of the tunnel's route set (plain, or "udp:"/"tcp:" entries, which route
    // their prefix) into the tunnel's interface, except the endpoint's own address, which
    // keeps its pinned way out. Where the engine routes its allowed addresses itself, nothing.
    virtual QCoro::Task<> routeTunnelSet(QStringList routeSet, QString endpointHost) = 0;
    // Removes every route this program added and that is still there: at take-down and at
    // the start after a run that ended without one.
    virtual QCoro::Task<> removeOwnRoutes() = 0;

    // The implementation of this system, running its commands through the runner.
    static std::shared_ptr<RouteTable> forSystem(CommandRunner runner);
};

}
