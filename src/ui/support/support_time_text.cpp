#include "ui/support/support_time_text.h"

#include "app/persian_format.h"
#include "ui/support/support_texts.h"

namespace velmora {

QString relativeTimeText(const QDateTime& moment, const QDateTime& now)
{
    const qint64 seconds = moment.secsTo(now);
    const auto count = [](qint64 n, const QString& unit) { return toPersianDigits(QString::number(n)) + unit; };
    if (seconds < 60) // a time in the future counts as now, too
        return SupportTexts::justNow();
    if (seconds < 3600)
        return count(seconds / 60, SupportTexts::minutesAgo());
    if (seconds < 24 * 3600)
        return count(seconds / 3600, SupportTexts::hoursAgo());
    // Up to thirty whole days; "30 days 5 hours" is already past them.
    if (seconds <= 30 * 24 * 3600)
        return count(seconds / (24 * 3600), SupportTexts::daysAgo());
    return toPersianDate(moment);
}

QString messageTimeText(const QDateTime& moment)
{
    return toPersianDigits(moment.toLocalTime().toString(QStringLiteral("HH:mm")));
}

}
