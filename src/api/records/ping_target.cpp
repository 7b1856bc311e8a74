/*
 * Reads and writes a latency probe target: four required keys, then optional details that are left
 * out of the output when they are none. method is handled like the optional keys, with icmp
 * standing for "absent" in both directions.
 */
#include "api/records/ping_target.h"

#include "api/json_readers.h"

namespace velmora {

PingTarget PingTarget::fromJson(const QJsonObject& json)
{
    PingTarget t;
    t.address = json::requiredText(json, QStringLiteral("address"));
    t.protocol = json::requiredText(json, QStringLiteral("protocol"));
    t.port = json::requiredInt(json, QStringLiteral("port"));
    t.network = json::requiredText(json, QStringLiteral("network"));
    t.holder = json::optionalText(json, QStringLiteral("holder"));
    t.referenceMs = json::optionalInt(json, QStringLiteral("referenceMs"));
    t.country = json::optionalText(json, QStringLiteral("country"));
    t.place = json::optionalText(json, QStringLiteral("place"));
    // An absent method leaves the default icmp in place; a present one goes to enumFromName with
    // icmp as its second argument.
    if (const auto method = json::optionalText(json, QStringLiteral("method")))
        t.method = enumFromName(*method, PingMethod::icmp);
    t.payload = json::optionalText(json, QStringLiteral("payload"));
    return t;
}

OrderedJson PingTarget::toJson() const
{
    OrderedJson out = OrderedJson::object();
    out.insert(QStringLiteral("address"), address);
    out.insert(QStringLiteral("protocol"), protocol);
    out.insert(QStringLiteral("port"), port);
    out.insert(QStringLiteral("network"), network);
    if (holder)
        out.insert(QStringLiteral("holder"), *holder);
    if (referenceMs)
        out.insert(QStringLiteral("referenceMs"), *referenceMs);
    if (country)
        out.insert(QStringLiteral("country"), *country);
    if (place)
        out.insert(QStringLiteral("place"), *place);
    // Skipping icmp mirrors the read side: "tcp" round-trips as tcp, while icmp is written as no
    // key and read back as the default icmp.
    if (method != PingMethod::icmp)
        out.insert(QStringLiteral("method"), enumName(method));
    if (payload)
        out.insert(QStringLiteral("payload"), *payload);
    return out;
}

}
