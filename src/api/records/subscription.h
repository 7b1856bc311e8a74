#pragma once
#include "api/ordered_json.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace velmora {

// The account's current plan.
struct Subscription
{
    std::optional<QString> planId;
    QString planTitle;
    std::optional<QDateTime> startedAt;
    QDateTime expiresAt;

    static Subscription fromJson(const QJsonObject& json);
    OrderedJson toJson() const;

    // Whole days until the end (cut toward zero), 0 once it has passed.
    int daysLeft(const QDateTime& now) const;
    bool expired(const QDateTime& now) const;

    bool operator==(const Subscription&) const = default;
};

}
