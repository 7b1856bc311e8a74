#pragma once
#include "routing/endpoint_pin.h"
#include "routing/route_table.h"

#include <QCoroTask>
#include <QObject>
#include <memory>
#include <optional>

namespace velmora {

class ConnectionLog;

// Keeps the tunnel's carrier traffic off the tunnel (the endpoint pin), puts on-link routes
// on the tunnel adapter for prefixes added while it runs, and tells which interface reaches
// the endpoint. One per connection; every system change goes through the system's route
// table and nothing here throws.
class RouteManager : public QObject
{
    Q_OBJECT
public:
    explicit RouteManager(std::shared_ptr<RouteTable> table, QObject* parent = nullptr);

    // Replaces any earlier pin with a host route to the endpoint through the best connected
    // default route. None when the address is not public IPv4, no route qualifies or the
    // script fails. `endpointAddress` is the lease endpoint's host part.
    QCoro::Task<std::optional<EndpointPin>> pinEndpointRoute(QString endpointAddress);
    // Forgets the pin, then removes its route; the removal's result is ignored.
    QCoro::Task<> unpinEndpointRoute();
    // Writes one line to the log naming the interface that carries traffic to the endpoint.
    QCoro::Task<> describeEndpointRoute(ConnectionLog& log, QString endpointAddress);
    // An on-link route for the prefix on the tunnel adapter; "already exists" is success.
    QCoro::Task<TunnelRouteOutcome> addTunnelRoute(QString prefix);
    // The tunnel's route set into its interface, once it is up (see RouteTable).
    QCoro::Task<> routeTunnelSet(QStringList routeSet, QString endpointHost);
    // Every route of ours still there goes; after the tunnel is down.
    QCoro::Task<> removeOwnRoutes();

    std::optional<EndpointPin> currentPin() const { return m_pin; }

    // The connection-log line about a pin attempt.
    static QString pinOutcomeLine(const QString& address, const std::optional<EndpointPin>& pin);

private:
    std::shared_ptr<RouteTable> m_table;
    std::optional<EndpointPin> m_pin;
};

}
