/*
 * Converts an adapter snapshot to and from the JSON kept in the sharing state file. Absent values
 * are written as null. On reading, a forwarding or dhcp value that is not a string, or an mtu that
 * is not a number, becomes empty.
 */
#include "sharing/interface_snapshot.h"

#include <cmath>

namespace velmora {

namespace {
QJsonValue orNull(const std::optional<QString>& text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

std::optional<QString> textOf(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    return std::nullopt;
}
}

QJsonObject InterfaceSnapshot::toJson() const
{
    QJsonObject json;
    json.insert(QStringLiteral("forwarding"), orNull(forwarding));
    json.insert(QStringLiteral("mtu"), mtu ? QJsonValue(*mtu) : QJsonValue(QJsonValue::Null));
    json.insert(QStringLiteral("dhcp"), orNull(dhcp));
    return json;
}

std::optional<InterfaceSnapshot> InterfaceSnapshot::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject json = value.toObject();
    InterfaceSnapshot snapshot;
    snapshot.forwarding = textOf(json.value(QStringLiteral("forwarding")));
    snapshot.dhcp = textOf(json.value(QStringLiteral("dhcp")));
    const QJsonValue mtu = json.value(QStringLiteral("mtu"));
    // For example, an mtu of 1499.7 is read back as 1499, while a string "1500" leaves mtu empty.
    if (mtu.isDouble())
        snapshot.mtu = static_cast<int>(std::trunc(mtu.toDouble()));
    return snapshot;
}

}
