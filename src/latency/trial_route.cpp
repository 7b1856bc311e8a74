/*
 * Builds every candidate route to each exit server, either direct or through one entry relay, and
 * the text key that names each route.
 */
#include "latency/trial_route.h"

namespace velmora {

QString routeKey(const QString& exitId, const std::optional<QString>& viaId)
{
    return viaId ? *viaId + QLatin1Char('>') + exitId : exitId;
}

QString routeKey(const TrialRoute& route)
{
    return routeKey(route.exit.id, route.via ? std::optional<QString>(route.via->id) : std::nullopt);
}

QList<TrialRoute> trialRoutes(const QList<ServerNode>& servers)
{
    // Entries are gathered first so that each exit can pair with all of them. For example, 2 exits
    // and 3 entries give 2 × (1 + 3) = 8 routes. Nodes of any other role join no route.
    QList<ServerNode> entries;
    for (const ServerNode& node : servers) {
        if (node.role == NodeRole::entry)
            entries.append(node);
    }
    QList<TrialRoute> routes;
    for (const ServerNode& node : servers) {
        if (node.role != NodeRole::exit)
            continue;
        routes.append(TrialRoute{node, std::nullopt});
        for (const ServerNode& entry : entries)
            routes.append(TrialRoute{node, entry});
    }
    return routes;
}

}
