/*
 * Reads and writes a server node. Role and load are optional when reading and keep the exit and
 * free defaults when absent. toJson always writes them, so a round trip turns a missing role into
 * "exit" and a missing load into "free".
 */
#include "api/records/server_node.h"

#include "api/json_readers.h"

namespace velmora {

ServerNode ServerNode::fromJson(const QJsonObject& json)
{
    ServerNode n;
    n.id = json::requiredText(json, QStringLiteral("id"));
    n.name = json::requiredText(json, QStringLiteral("name"));
    n.country = json::requiredText(json, QStringLiteral("country"));
    n.city = json::optionalText(json, QStringLiteral("city"));
    if (const auto role = json::optionalText(json, QStringLiteral("role")))
        n.role = enumFromName(*role, NodeRole::exit);
    if (const auto load = json::optionalText(json, QStringLiteral("load")))
        n.load = enumFromName(*load, ServerLoad::free);
    return n;
}

OrderedJson ServerNode::toJson() const
{
    OrderedJson out = OrderedJson::object();
    out.insert(QStringLiteral("id"), id);
    out.insert(QStringLiteral("name"), name);
    out.insert(QStringLiteral("country"), country);
    // city uses textValue, so its key is written even when the value is none.
    out.insert(QStringLiteral("city"), json::textValue(city));
    out.insert(QStringLiteral("role"), enumName(role));
    out.insert(QStringLiteral("load"), enumName(load));
    return out;
}

}
