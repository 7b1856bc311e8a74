/*
 * Reads and writes the account record and nests a Subscription for the plan. The texts, status and
 * creation time are required; the plan, both totals and the average improvement may be missing.
 */
#include "api/records/profile.h"

#include "api/json_readers.h"

namespace velmora {

Profile Profile::fromJson(const QJsonObject& json)
{
    Profile p;
    p.id = json::requiredText(json, QStringLiteral("id"));
    p.phone = json::requiredText(json, QStringLiteral("phone"));
    // status goes to enumFromName with active, the field's default, as the second argument.
    p.status = enumFromName(json::requiredText(json, QStringLiteral("status")), UserStatus::active);
    p.createdAt = json::requiredDateTime(json, QStringLiteral("createdAt"));
    // Anything but an object means no plan, not a broken answer.
    const QJsonValue subscription = json.value(QStringLiteral("subscription"));
    if (subscription.isObject())
        p.subscription = Subscription::fromJson(subscription.toObject());
    // A missing total becomes 0, so a profile without totals reads the same as one with zero
    // minutes and zero sessions.
    p.totalMinutes = json::optionalInt(json, QStringLiteral("totalMinutes")).value_or(0);
    p.totalSessions = json::optionalInt(json, QStringLiteral("totalSessions")).value_or(0);
    p.averagePingImprovement = json::optionalNumber(json, QStringLiteral("averagePingImprovement"));
    return p;
}

OrderedJson Profile::toJson() const
{
    OrderedJson out = OrderedJson::object();
    out.insert(QStringLiteral("id"), id);
    out.insert(QStringLiteral("phone"), phone);
    out.insert(QStringLiteral("status"), enumName(status));
    out.insert(QStringLiteral("createdAt"), json::dateTimeText(createdAt));
    // Every key is written; a missing plan or average becomes a default OrderedJson instead of an
    // omitted key.
    out.insert(QStringLiteral("subscription"), subscription ? subscription->toJson() : OrderedJson());
    out.insert(QStringLiteral("totalMinutes"), totalMinutes);
    out.insert(QStringLiteral("totalSessions"), totalSessions);
    out.insert(QStringLiteral("averagePingImprovement"),
               averagePingImprovement ? OrderedJson(*averagePingImprovement) : OrderedJson());
    return out;
}

}
