/*
 * Turns the JSON and text that the kernel's command-line tools print into plain value lists, so
 * callers never read raw output. The ip readers all go through arrayOf, so any output that is not
 * a JSON array, such as an error message or empty output, reads as an empty list. The nft, ss and
 * conntrack readers match lines with regular expressions that are compiled once. shareComment
 * writes the text that shareRecord reads back, so the two must change together.
 */
#include "sharing/kernel_readers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace velmora::kernelReaders {

namespace {
// Malformed JSON, a top-level object and empty input all give an empty array rather than an error,
// so a failed command reads as "no entries".
QJsonArray arrayOf(const QString& json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json.trimmed().toUtf8());
    return document.isArray() ? document.array() : QJsonArray();
}
}

QList<Link> links(const QString& json)
{
    QList<Link> list;
    for (const QJsonValue& item : arrayOf(json)) {
        const QJsonObject object = item.toObject();
        Link link;
        link.name = object.value(QStringLiteral("ifname")).toString();
        // An entry without an ifname is dropped; this also covers a non-object item, because
        // toObject gives an empty object.
        if (link.name.isEmpty())
            continue;
        // info_kind appears only in detailed (-d) output and only for virtual links; a plain
        // device falls back to link_type, for example "ether".
        link.kind = object.value(QStringLiteral("linkinfo")).toObject().value(QStringLiteral("info_kind")).toString();
        if (link.kind.isEmpty())
            link.kind = object.value(QStringLiteral("link_type")).toString();
        // Carrier comes from LOWER_UP, not UP: a link that is set up but has no cable has UP
        // without LOWER_UP.
        link.carrier = object.value(QStringLiteral("flags")).toArray().contains(QStringLiteral("LOWER_UP"));
        link.mtu = object.value(QStringLiteral("mtu")).toInt();
        list.append(link);
    }
    return list;
}

QList<LinkAddress> addresses(const QString& json)
{
    QList<LinkAddress> list;
    for (const QJsonValue& item : arrayOf(json)) {
        const QJsonObject object = item.toObject();
        const QString name = object.value(QStringLiteral("ifname")).toString();
        for (const QJsonValue& info : object.value(QStringLiteral("addr_info")).toArray()) {
            const QJsonObject address = info.toObject();
            // A missing family counts as inet, so entries without the field are kept; inet6
            // entries are dropped.
            if (address.value(QStringLiteral("family")).toString(QStringLiteral("inet")) == QLatin1String("inet"))
                list.append({name, address.value(QStringLiteral("local")).toString(),
                             address.value(QStringLiteral("dynamic")).toBool(false)});
        }
    }
    return list;
}

QStringList routeDevices(const QString& json)
{
    QStringList devices;
    for (const QJsonValue& item : arrayOf(json)) {
        const QString device = item.toObject().value(QStringLiteral("dev")).toString();
        // A route without a device gives an empty dev and is skipped.
        if (!device.isEmpty())
            devices << device;
    }
    return devices;
}

std::optional<ShareRecord> shareRecord(const QString& listing)
{
    // The pattern matches one whole line. The adapter may hold no whitespace or quote, and the
    // forwarding digit is optional. For a comment ending in "adapter=eth0 forwarding=1" the result
    // is {"eth0", "1"}; without the forwarding part, captured(2) is empty.
    static const QRegularExpression pattern(QStringLiteral(R"re(^\s*comment "velmora adapter=([^\s"]+)(?: forwarding=([01]))?"\s*$)re"),
                                            QRegularExpression::MultilineOption);
    const auto match = pattern.match(listing);
    if (!match.hasMatch())
        return std::nullopt;
    return ShareRecord{match.captured(1), match.captured(2)};
}

QString shareComment(const ShareRecord& record)
{
    QString comment = QStringLiteral("velmora adapter=") + record.adapter;
    // An empty forwarding is left out, so it reads back as empty again.
    if (!record.forwarding.isEmpty())
        comment += QStringLiteral(" forwarding=") + record.forwarding;
    return comment;
}

std::optional<QString> socketOwner(const QString& ssOutput)
{
    // Only the first match in the whole output is used, so with several sockets the first line
    // decides.
    static const QRegularExpression pattern(QStringLiteral(R"re(users:\(\("([^"]+)")re"));
    const auto match = pattern.match(ssOutput);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

QList<TrackedFlow> trackedFlows(const QString& listing)
{
    static const QRegularExpression pair(QStringLiteral(R"re(\bsrc=(\S+) dst=(\S+))re"));
    QList<TrackedFlow> flows;
    for (const QString& line : listing.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        // Lines from /proc start with their family name, so IPv6 ones are skipped here. Lines from
        // conntrack -L have no such prefix and are caught below by the colon in the first source.
        if (trimmed.startsWith(QLatin1String("ipv6")))
            continue;
        QStringList found;
        auto matches = pair.globalMatch(trimmed);
        while (matches.hasNext() && found.size() < 4) {
            const auto match = matches.next();
            found << match.captured(1) << match.captured(2);
        }
        if (found.size() < 4 || found.first().contains(QLatin1Char(':')))
            continue;
        flows.append(TrackedFlow{found.at(0), found.at(1), found.at(2), found.at(3)});
    }
    return flows;
}

bool isPlainLinkName(const QString& name)
{
    // The name must be 1 to 15 characters, the kernel's limit. Only letters, digits, _ . @ and -
    // are allowed, so a name can hold no quote, space or slash to break a quoted nft string, split
    // an argument or leave the sysctl key.
    static const QRegularExpression pattern(QStringLiteral(R"(^[A-Za-z0-9_.@-]{1,15}$)"));
    return pattern.match(name).hasMatch();
}

}
