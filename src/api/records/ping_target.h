#pragma once
#include "api/ordered_json.h"
#include "api/records/ping_method.h"

#include <QJsonObject>
#include <QString>
#include <optional>

namespace velmora {

// An address that stands for a game's servers when measuring latency.
struct PingTarget
{
    QString address;
    QString protocol; // as the backend gives it
    int port = 0;
    QString network;  // the prefix the target belongs to
    std::optional<QString> holder;
    std::optional<int> referenceMs;
    std::optional<QString> country;
    std::optional<QString> place;
    PingMethod method = PingMethod::icmp;
    std::optional<QString> payload; // for UDP targets

    static PingTarget fromJson(const QJsonObject& json);
    // Optional keys are left out when none, "method" when it is icmp.
    OrderedJson toJson() const;

    bool operator==(const PingTarget&) const = default;
};

}
