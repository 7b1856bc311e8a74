/*
 * Reads the output of the WinNAT health script into a WinNatCheck. Marker endings are tested
 * first. Then the last line that starts with '{' is parsed through lastJsonObject, and countOf and
 * textOf fill the session fields. Anything else is a failure carrying
 * directReaders::shortErrorText.
 */
#include "sharing/scripts/winnat_readers.h"

#include "sharing/scripts/direct_readers.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace velmora::winNatReaders {

namespace {
QString textOf(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return QString();
    return value.toVariant().toString();
}

// A JSON number is truncated toward zero, so 2.9 gives 2. A string is trimmed and parsed, so " 3 "
// gives 3 and "x" gives 0. Any other type, or a missing key, gives 0.
int countOf(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (value.isDouble())
        return int(value.toDouble());
    if (value.isString())
        return value.toString().trimmed().toInt();
    return 0;
}

// Keeps the last line whose trimmed text starts with '{', so earlier noise and earlier JSON lines
// are ignored. A line that fails to parse gives none, with no fallback to an earlier JSON line.
std::optional<QJsonObject> lastJsonObject(const QString& output)
{
    QString jsonLine;
    for (const QString& line : output.trimmed().split(QLatin1Char('\n')))
        if (line.trimmed().startsWith(QLatin1Char('{')))
            jsonLine = line.trimmed();
    if (jsonLine.isEmpty())
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(jsonLine.toUtf8());
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

WinNatCheck ofKind(WinNatCheck::Kind kind)
{
    WinNatCheck check;
    check.kind = kind;
    return check;
}
}

WinNatCheck check(const CommandResult& result)
{
    const QString output = result.output.trimmed();
    // "tunnel-down" is tested before "down" because it also ends with "down". Testing "down" first
    // would read a stopped tunnel as an unplugged adapter.
    if (output.endsWith(QLatin1String("needs-enable")))
        return ofKind(WinNatCheck::Kind::needsEnable);
    if (output.endsWith(QLatin1String("tunnel-down")))
        return ofKind(WinNatCheck::Kind::tunnelDown);
    if (output.endsWith(QLatin1String("down")))
        return ofKind(WinNatCheck::Kind::down);
    // "Ok" must be a JSON bool true. Otherwise even a parsed object falls through to failed.
    if (const std::optional<QJsonObject> object = lastJsonObject(output);
        object && object->value(QStringLiteral("Ok")).toBool(false) == true) {
        WinNatCheck sessions = ofKind(WinNatCheck::Kind::sessions);
        sessions.good = countOf(*object, QStringLiteral("Good"));
        sessions.bad = countOf(*object, QStringLiteral("Bad"));
        sessions.via = textOf(*object, QStringLiteral("Via"));
        sessions.tunnel = textOf(*object, QStringLiteral("Tunnel"));
        return sessions;
    }
    WinNatCheck failed = ofKind(WinNatCheck::Kind::failed);
    // The raw output is passed, not the trimmed copy. The health script's "failed …" line is then
    // the first non-JSON line that becomes the failure text.
    failed.failure = directReaders::shortErrorText(result.output);
    return failed;
}

}
