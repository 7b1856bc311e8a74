/*
 * Reads the output of the ICS scripts: JSON listings and status, single marker words, the DHCP
 * port owner, and the first useful error line. Every function takes a CommandResult or its output
 * text and keeps no state. JSON goes through parse, which trims the output first and treats any
 * parse error as no result.
 */
#include "sharing/scripts/ics_readers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace velmora::icsReaders {

namespace {
std::optional<QJsonDocument> parse(const QString& output)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(output.trimmed().toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    return document;
}
}

QList<ShareableAdapter> adapters(const CommandResult& result)
{
    // A nonzero exit code or blank output gives the empty list without parsing. PowerShell's
    // ConvertTo-Json prints a lone object, not an array, when there is one connection, so a single
    // object is wrapped as a list of one.
    if (result.exitCode != 0 || result.output.trimmed().isEmpty())
        return {};
    const auto document = parse(result.output);
    if (!document)
        return {};
    QJsonArray items;
    if (document->isArray())
        items = document->array();
    else if (document->isObject())
        items.append(document->object());
    QList<ShareableAdapter> list;
    for (const QJsonValue& item : items) {
        if (!item.isObject())
            continue;
        const QJsonObject object = item.toObject();
        // Fields of the wrong type read as empty strings, and Up as false, rather than dropping
        // the entry.
        ShareableAdapter adapter{object.value(QStringLiteral("Name")).toString(),
                                 object.value(QStringLiteral("Desc")).toString(),
                                 object.value(QStringLiteral("Up")).toBool(false)};
        // Only the exact, case-sensitive name "velmora" is skipped.
        if (adapter.name == QLatin1String("velmora"))
            continue;
        list.append(adapter);
    }
    return list;
}

bool sharedPublic(const CommandResult& result)
{
    return result.output.trimmed() == QLatin1String("yes");
}

std::optional<IcsStatus> status(const CommandResult& result)
{
    const auto document = parse(result.output);
    if (!document || !document->isObject())
        return std::nullopt;
    const QJsonObject object = document->object();
    // Public must be a JSON bool true. The string "true" or a missing key gives none.
    if (object.value(QStringLiteral("Public")).toBool(false) != true)
        return std::nullopt;
    // Private is empty when no enabled sharing of the private type exists.
    return IcsStatus{object.value(QStringLiteral("Private")).toString().trimmed(),
                     object.value(QStringLiteral("Up")).toBool(false)};
}

std::optional<QString> dhcpOwner(const CommandResult& result)
{
    const QString owner = result.output.trimmed();
    // The comparison ignores case, so "SvcHost" also gives none. Any other process or service name
    // is returned as is.
    if (owner.isEmpty() || owner.compare(QLatin1String("svchost"), Qt::CaseInsensitive) == 0)
        return std::nullopt;
    return owner;
}

bool tunnelUp(const CommandResult& result)
{
    return result.output.trimmed() == QLatin1String("up");
}

bool saysOk(const CommandResult& result)
{
    // A substring test on the untrimmed output: "ok" counts on any line and next to any other
    // text.
    return result.output.contains(QLatin1String("ok"));
}

QString shortErrorText(const QString& output)
{
    // Splitting on '\n' and trimming also removes '\r'. For example, "\r\nok\r\nAccess denied\r\n"
    // gives "Access denied". The text is not shortened.
    for (const QString& line : output.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty() && trimmed != QLatin1String("ok"))
            return trimmed;
    }
    return {};
}

}
