/*
 * Turns profile records into what the account screen shows: statistic tiles that convert to
 * QVariant maps for QML, the fraction of a plan still ahead, and the member-since line. Numbers
 * are written with Persian digits.
 */
#include "ui/account_view.h"

#include "app/persian_format.h"

#include <algorithm>
#include <cmath>

namespace velmora {

QVariantMap StatTile::toVariant() const
{
    return {{QStringLiteral("value"), value}, {QStringLiteral("label"), label}, {QStringLiteral("accent"), accent}};
}

QList<StatTile> accountStatTiles(const Profile& profile)
{
    QList<StatTile> tiles;
    // Integer division drops partial hours: 119 minutes gives 1, and 59 gives 0, so no tile is
    // added.
    const int hours = profile.totalMinutes / 60;
    if (hours > 0)
        tiles.append({toPersianDigits(QString::number(hours)), QStringLiteral("ساعت بازی محافظتشده"), false});
    if (profile.averagePingImprovement && *profile.averagePingImprovement > 0) {
        // llround rounds halves away from zero, so an improvement of 12.5 shows as 13.
        const auto rounded = static_cast<long long>(std::llround(*profile.averagePingImprovement));
        tiles.append({toPersianDigits(QString::number(rounded)) + QStringLiteral("٪"),
                      QStringLiteral("میانگین بهبود پینگ"), true});
    }
    if (profile.totalSessions > 0)
        tiles.append({toPersianDigits(QString::number(profile.totalSessions)), QStringLiteral("بار وصل شدهای"), false});
    return tiles;
}

double subscriptionRemainingShare(const Subscription& subscription, const QDateTime& now)
{
    if (!subscription.startedAt)
        return 0;
    const qint64 total = subscription.startedAt->secsTo(subscription.expiresAt) / 60;
    if (total < 1)
        return 0;
    // Whole minutes: the floor, also before the start.
    const qint64 seconds = subscription.startedAt->secsTo(now);
    // Negative seconds round away from zero so the result stays a floor. For example, -61 s gives
    // -2, which pushes the share above 1 and is then clamped to 1.
    const qint64 elapsed = seconds >= 0 ? seconds / 60 : -((-seconds + 59) / 60);
    // Example: a 100-minute plan 25 minutes in gives 1 - 25/100 = 0.75; past the expiry the result
    // is clamped to 0.
    return std::clamp(1.0 - double(elapsed) / double(total), 0.0, 1.0);
}

QString memberSinceText(const std::optional<Profile>& profile)
{
    if (!profile)
        return QStringLiteral("حساب Velmora");
    return QStringLiteral("عضو از ") + toPersianDate(profile->createdAt);
}

}
