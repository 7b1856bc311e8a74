/*
 * Turns the output of the hotspot scripts into values for the caller: the hotspot's state, the
 * user's error text after a failed start, and the details of a started hotspot. state compares the
 * whole trimmed output with fixed words. errorText searches for markers in a fixed order and adds
 * icsReaders::shortErrorText to the last two texts. info parses the output as a single JSON object
 * through textOf.
 */
#include "sharing/scripts/hotspot_readers.h"

#include "sharing/scripts/ics_readers.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace velmora::hotspotReaders {

namespace {
// An absent or null key gives an empty string. Any other value goes through QVariant, so a JSON
// number or bool becomes its text instead of an empty string.
QString textOf(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return QString();
    return value.toVariant().toString();
}
}

HotspotState state(const CommandResult& result)
{
    const QString output = result.output.trimmed();
    // The match is exact and case-sensitive after trimming: "on\r\n" is on, but "On" or "on." fall
    // through to unavailable.
    if (output == QLatin1String("on"))
        return HotspotState::on;
    if (output == QLatin1String("off") || output == QLatin1String("intransition") || output == QLatin1String("unknown"))
        return HotspotState::off;
    return HotspotState::unavailable;
}

QString errorText(const QString& output)
{
    const QString trimmed = output.trimmed();
    // The first marker found decides the text. Output holding both "tunnel-down" and
    // "start-failed" gets the tunnel text, which has no error detail added.
    if (trimmed.contains(QLatin1String("tunnel-down")))
        return QStringLiteral("اتصال برقرار نیست. اول وصل شو، بعد اشتراک را شروع کن.");
    if (trimmed.contains(QLatin1String("tunnel-not-shareable")))
        return QStringLiteral("ویندوز اتصالِ تونل را برای اشتراک نشان نمیدهد. یک بار قطع و دوباره وصل کن، یا از راه کابل استفاده کن.");
    if (trimmed.contains(QLatin1String("tunnel-profile-pending")))
        return QStringLiteral("ویندوز هنوز شبکهی تونل را ثبت نکرده. چند ثانیهی دیگر دوباره امتحان کن.");
    if (trimmed.contains(QLatin1String("start-failed")))
        return QStringLiteral("ویندوز نتوانست Hotspot را روشن کند. Wi-Fi کامپیوتر را روشن کن و دوباره امتحان کن. ")
            + icsReaders::shortErrorText(trimmed);
    return QStringLiteral("Hotspot روشن نشد. ") + icsReaders::shortErrorText(trimmed);
}

std::optional<HotspotInfo> info(const QString& output)
{
    // The whole trimmed output must be one JSON object, so any warning line printed before the
    // JSON line makes the result none.
    const QJsonDocument document = QJsonDocument::fromJson(output.trimmed().toUtf8());
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    HotspotInfo read;
    read.ssid = textOf(object, QStringLiteral("Ssid"));
    read.passphrase = textOf(object, QStringLiteral("Pass"));
    // A whitespace-only Adapter also leaves adapter unset. Missing Ssid or Pass still return an
    // info with empty strings.
    const QString adapter = textOf(object, QStringLiteral("Adapter")).trimmed();
    if (!adapter.isEmpty())
        read.adapter = adapter;
    return read;
}

}
