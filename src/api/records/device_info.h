#pragma once
#include "api/ordered_json.h"

#include <QJsonObject>
#include <QString>

namespace velmora {

// Body of the device registration.
struct DeviceInfo
{
    QString fingerprint;
    QString name; // the host name
    QString os;   // osDescription of the platform's version text

    static DeviceInfo fromJson(const QJsonObject& json);
    OrderedJson toJson() const;

    bool operator==(const DeviceInfo&) const = default;
};

}
