#pragma once
#include "api/ordered_json.h"

#include <QJsonObject>
#include <QString>
#include <optional>

namespace velmora {

// Answer of the device registration.
struct Device
{
    QString id; // sent as "deviceId" when a play session starts
    QString name;
    std::optional<QString> os;

    static Device fromJson(const QJsonObject& json);
    OrderedJson toJson() const;

    bool operator==(const Device&) const = default;
};

}
