/*
 * Parses a "low-high" text into two unsigned 32-bit numbers, and writes the range back without
 * spaces.
 */
#include "api/records/header_range.h"

#include "api/json_format_exception.h"

#include <QRegularExpression>

namespace velmora {

HeaderRange HeaderRange::parse(const QString& key, const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^ *([0-9]+) *- *([0-9]+) *$"));
    const auto match = pattern.match(text);
    bool lowOk = false;
    bool highOk = false;
    quint32 low = 0;
    quint32 high = 0;
    // " 100 - 200 " matches and gives 100 and 200; "4294967296-5" matches the pattern, but toUInt
    // fails on the low number and leaves lowOk false.
    if (match.hasMatch()) {
        // Header values are 32-bit on the wire; a longer number is not a range.
        low = match.captured(1).toUInt(&lowOk);
        high = match.captured(2).toUInt(&highOk);
    }
    // Both flags start false, so a text that fails the pattern, such as "-5-7", also reaches this
    // throw.
    if (!lowOk || !highOk)
        throw JsonFormatException(QStringLiteral("فیلد «") + key + QStringLiteral("» باید بازهای مثل 100-200 باشد."));
    return {low, high};
}

QString HeaderRange::text() const
{
    return QString::number(low) + QLatin1Char('-') + QString::number(high);
}

}
