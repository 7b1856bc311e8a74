#pragma once
#include "api/records/server_node.h"

#include <QList>
#include <QString>
#include <optional>

namespace velmora {

// One way to an exit server: directly, or through one entry (relay) server in front of it.
struct TrialRoute
{
    ServerNode exit;
    std::optional<ServerNode> via;

    bool operator==(const TrialRoute&) const = default;
};

// The exit's id, or "<via id>><exit id>" through a relay.
QString routeKey(const TrialRoute& route);
QString routeKey(const QString& exitId, const std::optional<QString>& viaId);

// Every route over the list: for each exit server in list order, first the direct route,
// then one through each entry server in list order.
QList<TrialRoute> trialRoutes(const QList<ServerNode>& servers);

}
