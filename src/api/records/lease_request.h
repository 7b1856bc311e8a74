#pragma once
#include "api/ordered_json.h"

#include <QJsonObject>
#include <QString>
#include <optional>

namespace velmora {

// The body of the lease call.
struct LeaseRequest
{
    QString publicKey;    // TunnelKeyPair::publicKey
    QString gameId;
    QString connectionId; // one per connect attempt, shared by the routes of one trial
    QString nodeId;       // the exit server
    std::optional<QString> viaNodeId; // the relay; no key at all without one

    static LeaseRequest fromJson(const QJsonObject& json);
    OrderedJson toJson() const;

    bool operator==(const LeaseRequest&) const = default;
};

}
