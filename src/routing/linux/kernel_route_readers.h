#pragma once
#include "routing/default_route_candidate.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace velmora::kernelRoutes {

// The routing protocol number every route of ours carries in the kernel's table, so that
// removing "ours" never touches a route of the machine or of another program.
inline constexpr int kOwnProtocol = 118;
inline const QString kOwnProtocolText = QStringLiteral("118");

// The default routes of `ip -j -4 route show default`, each joined with its link from
// `ip -j -d link show`: index, next hop (empty for a route straight onto a link), metric
// (absent: 0; beyond the integer range: the largest integer), the interface's name, whether
// it is a hardware card (an Ethernet-type link that no driver of virtual links made) and
// whether it can carry traffic (link up with a carrier, the route not marked down). Routes of
// other types (unreachable, blackhole) are no way out; a route over several next hops gives
// one candidate per hop. Unreadable text gives no candidates.
QList<DefaultRouteCandidate> defaultRoutesFrom(const QByteArray& routesJson, const QByteArray& linksJson);

// The interface of `ip -j -4 route get <address>`; empty when the text names none.
QString deviceOfRouteGet(const QByteArray& routeGetJson);

// The prefixes a route set puts on the tunnel's interface: "udp:"/"tcp:" entries give
// their prefix, entries that are no IPv4 prefix are left out, each prefix once, in the
// set's order. A prefix holding the endpoint's address is replaced by the fewest blocks
// around it, so the endpoint keeps its own way out; a prefix of everything becomes its two
// halves, which win over the machine's default route without replacing it.
QStringList tunnelPrefixes(const QStringList& routeSet, const QString& endpointHost);

}
