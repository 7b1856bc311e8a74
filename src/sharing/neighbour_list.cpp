/*
 * Turns the text of a system neighbour listing into console candidates and chooses one. Both
 * readers match one record per line with a multiline regular expression. They bring the MAC to
 * lowercase dash-separated form and keep a record only when isUnicastNeighbour accepts it, so both
 * listings yield records of the same shape in the order printed. pick then chooses among those
 * records.
 */
#include "sharing/neighbour_list.h"

#include <QRegularExpression>
#include <QStringList>

namespace velmora::neighbourList {

bool isUnicastNeighbour(const QString& address, const QString& mac)
{
    const QStringList octets = address.split(QLatin1Char('.'));
    if (octets.size() != 4)
        return false;
    for (const QString& octet : octets) {
        bool ok = false;
        if (octet.toInt(&ok) > 255 || !ok)
            return false;
    }
    if (octets.first().toInt() > 223 || octets.last().toInt() == 255)
        return false;
    if (mac == QLatin1String("ff-ff-ff-ff-ff-ff") || mac == QLatin1String("00-00-00-00-00-00"))
        return false;
    bool ok = false;
    // The lowest bit of the first MAC byte marks a group address: 01-00-5e-… gives 0x01 & 1 = 1
    // and is refused, a8-… gives 0xa8 & 1 = 0 and passes. A first byte that is not hex fails the
    // parse and refuses the record.
    const int firstByte = mac.left(2).toInt(&ok, 16);
    return ok && (firstByte & 1) == 0;
}

QList<DetectedConsole> readArpTable(const QString& text)
{
    // Needs a dotted address at the line's start, then a dash-separated MAC, as arp prints them;
    // header lines and colon-separated MACs do not match.
    static const QRegularExpression line(
        QStringLiteral(R"(^\s*(\d{1,3}(?:\.\d{1,3}){3})\s+([0-9a-fA-F]{2}(?:-[0-9a-fA-F]{2}){5})\b)"),
        QRegularExpression::MultilineOption);
    QList<DetectedConsole> found;
    auto matches = line.globalMatch(text);
    while (matches.hasNext()) {
        const auto match = matches.next();
        DetectedConsole neighbour{match.captured(1), match.captured(2).toLower()};
        if (isUnicastNeighbour(neighbour.address, neighbour.mac))
            found.append(neighbour);
    }
    return found;
}

QList<DetectedConsole> readKernelTable(const QString& text)
{
    // 192.168.137.10 dev eth1 lladdr a8:e3:ee:12:34:56 REACHABLE
    static const QRegularExpression line(
        QStringLiteral(R"(^\s*(\d{1,3}(?:\.\d{1,3}){3})\s.*\blladdr\s+([0-9a-fA-F]{2}(?::[0-9a-fA-F]{2}){5})\b(.*)$)"),
        QRegularExpression::MultilineOption);
    QList<DetectedConsole> found;
    auto matches = line.globalMatch(text);
    while (matches.hasNext()) {
        const auto match = matches.next();
        // The third capture is the rest of the line after the MAC; a record whose state mentions
        // FAILED is skipped before any check.
        if (match.captured(3).contains(QLatin1String("FAILED")))
            continue;
        // a8:E3:EE:12:34:56 becomes a8-e3-ee-12-34-56, the form isUnicastNeighbour tests and the
        // arp reader produces.
        DetectedConsole neighbour{match.captured(1), match.captured(2).toLower().replace(QLatin1Char(':'), QLatin1Char('-'))};
        if (isUnicastNeighbour(neighbour.address, neighbour.mac))
            found.append(neighbour);
    }
    return found;
}

std::optional<DetectedConsole> pick(const QList<DetectedConsole>& neighbours, const std::optional<QString>& expectedAddress)
{
    if (neighbours.isEmpty())
        return std::nullopt;
    // An expected address that matches no record falls through to the kind test below.
    if (expectedAddress) {
        for (const DetectedConsole& neighbour : neighbours)
            if (neighbour.address == *expectedAddress)
                return neighbour;
    }
    // The first record, in listing order, whose kind is not other wins.
    for (const DetectedConsole& neighbour : neighbours)
        if (neighbour.kind() != ConsoleKind::other)
            return neighbour;
    return neighbours.first();
}

}
