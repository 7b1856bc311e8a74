/*
 * Finds the IPv4 default gateway by parsing the kernel's route table file. Among up routes with a
 * zero destination and mask and a non-zero gateway, it keeps the one with the lowest metric. The
 * adapter's kind is then judged from the entries in its sysfs folder.
 */
#include "platform/linux/route_table_gateway.h"

#include "platform/default_gateway.h"

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QRegularExpression>
#include <QtEndian>

namespace velmora::platform {

namespace {

constexpr unsigned kRouteUp = 0x1;

// The table prints each address as its network-order bytes read as a host integer (on a
// little-endian machine 192.168.0.1 reads 0100A8C0).
std::optional<quint32> readAddress(const QString& hex)
{
    bool ok = false;
    // Base 16 parsing fails on a non-hex field, and that route is skipped.
    const quint32 raw = hex.toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    // The swap yields the address as a host-order integer, which QHostAddress expects when the
    // result is printed.
    return qFromBigEndian(raw);
}

QString mediaTypeOf(const QString& netClassDir, const QString& interface)
{
    const QString base = netClassDir + QLatin1Char('/') + interface;
    // Wireless is checked first because a Wi-Fi card also has a device link.
    if (QFileInfo::exists(base + QStringLiteral("/wireless")))
        return QStringLiteral("802.11");
    if (QFileInfo(base + QStringLiteral("/device")).exists())
        return QStringLiteral("802.3");
    return {};
}

}

std::optional<GatewayInfo> readRouteTableGateway(const QString& routeFile, const QString& netClassDir)
{
    QFile file(routeFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    const QStringList lines = QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'));

    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    std::optional<int> bestMetric;
    QString bestInterface;
    quint32 bestGateway = 0;
    // The first line names the columns: Iface Destination Gateway Flags RefCnt Use Metric Mask …
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList fields = lines[i].trimmed().split(spaces, Qt::SkipEmptyParts);
        // Blank lines, including the trailing one after the final newline, and short lines are
        // skipped.
        if (fields.size() < 8)
            continue;
        const auto destination = readAddress(fields[1]);
        const auto gateway = readAddress(fields[2]);
        const auto mask = readAddress(fields[7]);
        bool flagsOk = false;
        bool metricOk = false;
        const unsigned flags = fields[3].toUInt(&flagsOk, 16);
        const int metric = fields[6].toInt(&metricOk);
        if (!destination || !gateway || !mask || !flagsOk || !metricOk)
            continue;
        // Only default routes (destination and mask 0) that are up and go through a real gateway
        // count.
        if (*destination != 0 || *mask != 0 || *gateway == 0 || !(flags & kRouteUp))
            continue;
        // Example: metrics 600 then 100 keep the 100 route. Because of >=, an equal metric later
        // in the table keeps the first route.
        if (bestMetric && metric >= *bestMetric)
            continue;
        bestMetric = metric;
        bestInterface = fields[0];
        bestGateway = *gateway;
    }
    if (!bestMetric)
        return std::nullopt;

    GatewayInfo info;
    info.gateway = QHostAddress(bestGateway).toString();
    info.adapterName = bestInterface;
    info.kind = classifyLink(QString(), mediaTypeOf(netClassDir, bestInterface), bestInterface);
    return info;
}

QCoro::Task<std::optional<GatewayInfo>> defaultGateway(CommandRunner)
{
    // PowerShell is absent here; the kernel's table is a small in-memory file.
    co_return readRouteTableGateway();
}

}
