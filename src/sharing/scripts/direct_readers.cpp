/*
 * Reads the output of the Windows sharing scripts. Every reader first splits the output into
 * trimmed lines. setUpSnapshot parses the last line that starts with a brace as a JSON object, and
 * the marker readers take the final line as a single word. shortErrorText takes the first plain
 * line as the message.
 */
#include "sharing/scripts/direct_readers.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace velmora::directReaders {

namespace {
// Longer messages are cut to 160 characters and end with an ellipsis.
constexpr int kShortTextLength = 160;

QStringList trimmedLines(const QString& output)
{
    QStringList lines;
    // Trimming each line also drops the carriage return of Windows line ends, so "ok\r" compares
    // equal to "ok".
    for (const QString& line : output.trimmed().split(QLatin1Char('\n')))
        lines << line.trimmed();
    return lines;
}

QString textOf(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    // Missing and null both give an empty string; other values go through QVariant, so the number
    // 5 becomes "5".
    if (value.isUndefined() || value.isNull())
        return QString();
    return value.toVariant().toString();
}
}

QString shortErrorText(const QString& output)
{
    for (const QString& line : trimmedLines(output)) {
        // Blank lines and JSON lines are skipped; output made only of these gives the fixed
        // no-answer text.
        if (line.isEmpty() || line.startsWith(QLatin1Char('{')))
            continue;
        if (line.size() > kShortTextLength)
            return line.left(kShortTextLength) + QStringLiteral("…");
        return line;
    }
    return QStringLiteral("پاسخی از ویندوز نیامد");
}

std::optional<InterfaceSnapshot> setUpSnapshot(const CommandResult& result)
{
    QString jsonLine;
    for (const QString& line : trimmedLines(result.output))
        if (line.startsWith(QLatin1Char('{')))
            jsonLine = line;
    // A zero exit code is required too; a well-formed JSON line from a failed script is still
    // refused.
    if (result.exitCode != 0 || jsonLine.isEmpty())
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(jsonLine.toUtf8());
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    // Ok must be the boolean true; a missing key or a string "true" refuses the snapshot.
    if (object.value(QStringLiteral("Ok")).toBool(false) != true)
        return std::nullopt;
    InterfaceSnapshot snapshot;
    snapshot.forwarding = textOf(object, QStringLiteral("Fwd"));
    const QJsonValue mtu = object.value(QStringLiteral("Mtu"));
    // A non-numeric Mtu is not copied; 1500.0 becomes 1500.
    if (mtu.isDouble())
        snapshot.mtu = int(mtu.toDouble());
    snapshot.dhcp = textOf(object, QStringLiteral("Dhcp"));
    return snapshot;
}

QString markerLine(const QString& output)
{
    // Empty output still yields one empty line, since splitting an empty string gives one part, so
    // constLast always has a line to return.
    return trimmedLines(output).constLast();
}

bool tearDownComplete(const CommandResult& result)
{
    return markerLine(result.output) == QLatin1String("ok");
}

RoutedHealth health(const CommandResult& result)
{
    // The marker is a line of its own: "failed " and an error text that happens to end in
    // "ok" or "down" is still a failure.
    const QString marker = markerLine(result.output);
    if (marker == QLatin1String("ok"))
        return RoutedHealth::ok;
    if (marker == QLatin1String("needs-enable"))
        return RoutedHealth::needsEnable;
    if (marker == QLatin1String("down"))
        return RoutedHealth::down;
    // Any other final line, empty output included, is a failure.
    return RoutedHealth::failed;
}

}
