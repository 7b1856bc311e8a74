#include "api/records/tunnel_lease.h"

#include "api/json_readers.h"
#include "api/records/lease_text_check.h"

namespace velmora {

namespace {
// Absent or null is an empty list; an array gives its elements as text; anything else fails.
QStringList textList(const QJsonObject& json, const QString& key)
{
    const QJsonValue value = json.value(key);
    // Absent and null values return early, so an empty list never reaches checkedLeaseTexts.
    if (value.isNull() || value.isUndefined())
        return {};
    if (!value.isArray())
        throw JsonFormatException(key, QStringLiteral("فهرست"), json::valueText(value));
    QStringList out;
    for (const QJsonValue& element : value.toArray())
        out.append(json::valueText(element));
    return checkedLeaseTexts(key, out);
}

QString text(const QJsonObject& json, const QString& key)
{
    // Reads a required text and checks it under its own key.
    return checkedLeaseText(key, json::requiredText(json, key));
}
}

TunnelLease TunnelLease::fromJson(const QJsonObject& json)
{
    TunnelLease lease;
    lease.id = text(json, QStringLiteral("id"));
    lease.endpoint = text(json, QStringLiteral("endpoint"));
    lease.serverPublicKey = text(json, QStringLiteral("serverPublicKey"));
    lease.address = text(json, QStringLiteral("address"));
    lease.gateway = text(json, QStringLiteral("gateway"));
    lease.allowedIps = textList(json, QStringLiteral("allowedIps"));
    lease.udpAllowedIps = textList(json, QStringLiteral("udpAllowedIps"));
    lease.tcpAllowedIps = textList(json, QStringLiteral("tcpAllowedIps"));
    lease.domains = textList(json, QStringLiteral("domains"));
    lease.excludedIps = textList(json, QStringLiteral("excludedIps"));
    lease.obfuscation = ObfuscationParams::fromJson(json::requiredObject(json, QStringLiteral("obfuscation")));
    lease.expiresAt = json::requiredDateTime(json, QStringLiteral("expiresAt"));
    lease.renewAfterSeconds = json::requiredInt(json, QStringLiteral("renewAfterSeconds"));
    // dns and mtu are optional; when they are absent, they keep the values a default TunnelLease
    // holds.
    if (const auto dns = json::optionalText(json, QStringLiteral("dns")))
        lease.dns = checkedLeaseText(QStringLiteral("dns"), *dns);
    if (const auto mtu = json::optionalInt(json, QStringLiteral("mtu")))
        lease.mtu = *mtu;
    return lease;
}

OrderedJson TunnelLease::toJson() const
{
    OrderedJson out = OrderedJson::object();
    out.insert(QStringLiteral("id"), id);
    out.insert(QStringLiteral("endpoint"), endpoint);
    out.insert(QStringLiteral("serverPublicKey"), serverPublicKey);
    out.insert(QStringLiteral("address"), address);
    out.insert(QStringLiteral("gateway"), gateway);
    out.insert(QStringLiteral("allowedIps"), json::textListValue(allowedIps));
    // The per-protocol lists are left out when empty, while the other three lists are always
    // written. textList reads both an empty list and a missing key as empty, so the round trip
    // matches.
    if (!udpAllowedIps.isEmpty())
        out.insert(QStringLiteral("udpAllowedIps"), json::textListValue(udpAllowedIps));
    if (!tcpAllowedIps.isEmpty())
        out.insert(QStringLiteral("tcpAllowedIps"), json::textListValue(tcpAllowedIps));
    out.insert(QStringLiteral("domains"), json::textListValue(domains));
    out.insert(QStringLiteral("excludedIps"), json::textListValue(excludedIps));
    out.insert(QStringLiteral("obfuscation"), obfuscation.toJson());
    out.insert(QStringLiteral("expiresAt"), json::dateTimeText(expiresAt));
    out.insert(QStringLiteral("renewAfterSeconds"), renewAfterSeconds);
    // dns and mtu are always written, even when the answer had neither.
    out.insert(QStringLiteral("dns"), dns);
    out.insert(QStringLiteral("mtu"), mtu);
    return out;
}

bool TunnelLease::hasProtocolRoutes() const
{
    return !udpAllowedIps.isEmpty() || !tcpAllowedIps.isEmpty();
}

bool TunnelLease::routesEverything() const
{
    for (const QString& prefix : allowedIps) {
        if (prefix.trimmed() == QLatin1String("0.0.0.0/0"))
            return true;
    }
    return false;
}

}
