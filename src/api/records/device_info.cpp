/*
 * Reads and writes the registration body in fingerprint, name, os order; unlike Device, os is
 * required here, so a missing os raises JsonFormatException.
 */
#include "api/records/device_info.h"

#include "api/json_readers.h"

namespace velmora {

DeviceInfo DeviceInfo::fromJson(const QJsonObject& json)
{
    DeviceInfo d;
    d.fingerprint = json::requiredText(json, QStringLiteral("fingerprint"));
    d.name = json::requiredText(json, QStringLiteral("name"));
    d.os = json::requiredText(json, QStringLiteral("os"));
    return d;
}

OrderedJson DeviceInfo::toJson() const
{
    OrderedJson out = OrderedJson::object();
    out.insert(QStringLiteral("fingerprint"), fingerprint);
    out.insert(QStringLiteral("name"), name);
    out.insert(QStringLiteral("os"), os);
    return out;
}

}
