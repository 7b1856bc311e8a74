/*
 * Reads and writes the plan and reports how much time it has left; only the title and the expiry
 * are required.
 */
#include "api/records/subscription.h"

#include "api/json_readers.h"

namespace velmora {

Subscription Subscription::fromJson(const QJsonObject& json)
{
    Subscription s;
    s.planId = json::optionalText(json, QStringLiteral("planId"));
    s.planTitle = json::requiredText(json, QStringLiteral("planTitle"));
    s.startedAt = json::optionalDateTime(json, QStringLiteral("startedAt"));
    s.expiresAt = json::requiredDateTime(json, QStringLiteral("expiresAt"));
    return s;
}

OrderedJson Subscription::toJson() const
{
    OrderedJson out = OrderedJson::object();
    out.insert(QStringLiteral("planId"), json::textValue(planId));
    out.insert(QStringLiteral("planTitle"), planTitle);
    out.insert(QStringLiteral("startedAt"), json::dateTimeValue(startedAt));
    out.insert(QStringLiteral("expiresAt"), json::dateTimeText(expiresAt));
    return out;
}

int Subscription::daysLeft(const QDateTime& now) const
{
    constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;
    // Integer division cuts toward zero: 36 hours left gives 1, 12 hours past gives 0, and two
    // days past gives -2, which is clamped to 0 below.
    const qint64 days = now.msecsTo(expiresAt) / kDayMs;
    return days < 0 ? 0 : static_cast<int>(days);
}

bool Subscription::expired(const QDateTime& now) const
{
    // The test is strictly "after": at expiresAt itself this returns false, while daysLeft already
    // returns 0.
    return now > expiresAt;
}

}
