#pragma once
#include "api/records/profile.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

namespace velmora {

// One statistic of the account: a large value over a small label.
struct StatTile
{
    QString value;
    QString label;
    bool accent = false; // drawn in mint

    QVariantMap toVariant() const;
    bool operator==(const StatTile&) const = default;
};

// The statistics that apply, in the account screen's order: whole hours played, the
// average ping improvement, the number of connections.
QList<StatTile> accountStatTiles(const Profile& profile);

// The part of the plan still ahead, between 0 and 1, counted in whole minutes; 0 when the
// plan has no start or lasts less than a minute.
double subscriptionRemainingShare(const Subscription& subscription, const QDateTime& now);

// "حساب Velmora" without a profile, otherwise "عضو از " and the Persian date of joining.
QString memberSinceText(const std::optional<Profile>& profile);

}
