#pragma once
#include "api/ordered_json.h"

#include <QJsonObject>
#include <QString>

namespace velmora {

// A console's address inside the tunnel's network, allocated by the backend.
struct ConsoleAllocation
{
    QString address;
    int prefixLength = 0;
    QString gateway;
    QString dns;

    static ConsoleAllocation fromJson(const QJsonObject& json);
    OrderedJson toJson() const;
    // {address: a, prefixLength: n, gateway: g, dns: d}
    QString text() const;

    bool operator==(const ConsoleAllocation&) const = default;
};

}
