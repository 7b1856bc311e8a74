#pragma once
#include "routing/endpoint_pin.h"
#include "tunnel/command_runner.h"

#include <QCoroTask>
#include <QObject>
#include <optional>

namespace velmora {

class ConnectionLog;

// What `addTunnelRoute` reports: success, or the command's output on failure.
struct TunnelRouteOutcome
{
    bool added = false;
    QString output;

    // "مسیر <prefix> اضافه نشد: <trimmed output>", the detail of a failed addition.
    QString failureDetail(const QString& prefix) const;
};

// Keeps the tunnel's carrier traffic off the tunnel (the endpoint pin), puts on-link routes
// on the tunnel adapter for prefixes added while it runs, and tells which interface reaches
// the endpoint. One per connection; every system change goes through the runner and nothing
// here throws.
class RouteManager : public QObject
{
    Q_OBJECT
public:
    explicit RouteManager(CommandRunner runner, QObject* parent = nullptr);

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

    std::optional<EndpointPin> currentPin() const { return m_pin; }

    // The connection-log line about a pin attempt.
    static QString pinOutcomeLine(const QString& address, const std::optional<EndpointPin>& pin);

private:
    CommandRunner m_runner;
    std::optional<EndpointPin> m_pin;
};

}
