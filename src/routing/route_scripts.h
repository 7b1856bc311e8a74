#pragma once
#include <QString>
#include <QStringList>

namespace velmora {

// The system commands of the route manager. Outside values enter only through psQuote or as
// numbers; the texts are otherwise fixed.
namespace routeScripts {

// Lists the IPv4 default routes as compact JSON.
QString listDefaultRoutes();
// Replaces any host route to the address with one through the given interface and next hop,
// metric 1, in the active store; prints "ok" at its end.
QString pinEndpoint(const QString& address, int interfaceIndex, const QString& nextHop);
// Removes the host route to the address, if any.
QString unpinEndpoint(const QString& address);
// Prints the alias of the interface that carries traffic to the address.
QString findEndpointRoute(const QString& address);
// `netsh` arguments of an on-link route on the tunnel adapter, in the active store.
QStringList addTunnelRouteArguments(const QString& prefix);

}

}
