/*
 * Converts the lease call body, writing the fields in publicKey, gameId, connectionId, nodeId
 * order; viaNodeId is written only when it is set.
 */
#include "api/records/lease_request.h"

#include "api/json_readers.h"

namespace velmora {

LeaseRequest LeaseRequest::fromJson(const QJsonObject& json)
{
    LeaseRequest r;
    r.publicKey = json::requiredText(json, QStringLiteral("publicKey"));
    r.gameId = json::requiredText(json, QStringLiteral("gameId"));
    r.connectionId = json::requiredText(json, QStringLiteral("connectionId"));
    r.nodeId = json::requiredText(json, QStringLiteral("nodeId"));
    // A null or absent viaNodeId reads as none, so a body written without the key reads back with
    // no relay set.
    r.viaNodeId = json::optionalText(json, QStringLiteral("viaNodeId"));
    return r;
}

OrderedJson LeaseRequest::toJson() const
{
    OrderedJson out = OrderedJson::object();
    out.insert(QStringLiteral("publicKey"), publicKey);
    out.insert(QStringLiteral("gameId"), gameId);
    out.insert(QStringLiteral("connectionId"), connectionId);
    out.insert(QStringLiteral("nodeId"), nodeId);
    // Without a relay the key is left out entirely rather than written as null.
    if (viaNodeId)
        out.insert(QStringLiteral("viaNodeId"), *viaNodeId);
    return out;
}

}
