/*
 * Reads the backend's answer to device registration and writes it back in id, name, os order; os
 * is optional when read.
 */
#include "api/records/device.h"

#include "api/json_readers.h"

namespace velmora {

Device Device::fromJson(const QJsonObject& json)
{
    Device d;
    d.id = json::requiredText(json, QStringLiteral("id"));
    d.name = json::requiredText(json, QStringLiteral("name"));
    d.os = json::optionalText(json, QStringLiteral("os"));
    return d;
}

OrderedJson Device::toJson() const
{
    OrderedJson out = OrderedJson::object();
    out.insert(QStringLiteral("id"), id);
    out.insert(QStringLiteral("name"), name);
    out.insert(QStringLiteral("os"), json::textValue(os));
    return out;
}

}
