/*
 * Declares a server node whose role and load default to exit and free, the values kept when the
 * answer leaves them out.
 */
#pragma once
#include "api/ordered_json.h"
#include "api/records/node_role.h"
#include "api/records/server_load.h"

#include <QJsonObject>
#include <QString>
#include <optional>

namespace velmora {

// An exit server or a relay (entry) server.
struct ServerNode
{
    QString id;
    QString name;
    QString country;
    // None when the answer has no city.
    std::optional<QString> city;
    NodeRole role = NodeRole::exit;
    ServerLoad load = ServerLoad::free;

    static ServerNode fromJson(const QJsonObject& json);
    OrderedJson toJson() const;

    bool operator==(const ServerNode&) const = default;
};

}
