/*
 * Declares the account record, with the defaults a partial answer falls back to.
 */
#pragma once
#include "api/ordered_json.h"
#include "api/records/subscription.h"
#include "api/records/user_status.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace velmora {

// The signed-in account.
struct Profile
{
    QString id;
    QString phone; // as the backend keeps it; stored under session.phone
    UserStatus status = UserStatus::active;
    QDateTime createdAt;
    // None when the answer's subscription value is not an object.
    std::optional<Subscription> subscription;
    // 0 when the answer leaves it out, and the same holds for totalSessions.
    int totalMinutes = 0;
    int totalSessions = 0;
    std::optional<double> averagePingImprovement; // percent

    static Profile fromJson(const QJsonObject& json);
    OrderedJson toJson() const;

    bool operator==(const Profile&) const = default;
};

}
