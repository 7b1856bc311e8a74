/*
 * Checks readRouteTableGateway, which reads a kernel-style IPv4 route table file and a folder of
 * per-interface folders, and returns the gateway address, interface and link kind of the default
 * route it picks, or nothing. Each row writes the header and its lines into one file in a
 * temporary folder and compares the result. init builds the interface folders that decide the link
 * kind: a wireless folder gives Wi-Fi, a device folder gives cable, and an interface with neither
 * falls back to its name.
 */
#include "platform/linux/route_table_gateway.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using namespace velmora::platform;

using MaybeGateway = std::optional<GatewayInfo>;
// Registers the optional type so QFETCH and QCOMPARE can carry it through the data table.
Q_DECLARE_METATYPE(MaybeGateway)

namespace {

// The column header the reader must step over; every table the test writes starts with it, even
// the empty one.
const QString kHeader =
    QStringLiteral("Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n");

// One line of the table; addresses as the kernel prints them on a little-endian machine.
QString route(const QString& iface, const QString& destination, const QString& gateway, const QString& flags,
              int metric, const QString& mask)
{
    // The first arg fills %1 to %4, the metric then takes the lowest remaining marker %5 and the
    // mask %6; the fixed zeros are RefCnt, Use, MTU, Window and IRTT.
    return QStringLiteral("%1\t%2\t%3\t%4\t0\t0\t%5\t%6\t0\t0\t0\n")
        .arg(iface, destination, gateway, flags)
        .arg(metric)
        .arg(mask);
}

// 192.168.1.1 and 10.0.0.1 in the table's byte order.
const QString kHomeRouter = QStringLiteral("0101A8C0");
const QString kOffice = QStringLiteral("0100000A");
// All zeros, used for a default route's destination and mask and for a route with no gateway.
const QString kAny = QStringLiteral("00000000");

}

class RouteTableGatewayTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt runs this before each test function; mkpath also succeeds when the folders already exist
    // from an earlier call, and m_dir lives as long as the test object.
    void init()
    {
        QVERIFY(m_dir.isValid());
        // wlp2s0 is a wireless card, enp3s0 a physical cable card, tun0 and br0 virtual.
        QDir root(m_dir.path());
        // wlp2s0 gets both a wireless and a device folder, and the Wi-Fi row expects wifi, so the
        // wireless folder is checked before the device folder.
        QVERIFY(root.mkpath("net/wlp2s0/wireless"));
        QVERIFY(root.mkpath("net/wlp2s0/device"));
        QVERIFY(root.mkpath("net/enp3s0/device"));
        // tun0 and wlan0 have no device folder, so their kind comes from the name: wlan0 is read
        // as wifi, tun0 as other.
        QVERIFY(root.mkpath("net/tun0"));
        QVERIFY(root.mkpath("net/wlan0"));
    }

    void chooseDefaultRoute_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<MaybeGateway>("expected");
        // Flags 0003 sets the kernel's up and gateway bits; the later rows use 0001 for up alone
        // and 0002 for gateway alone.
        QTest::newRow("Wi-Fi by its wireless entry")
            << route("wlp2s0", kAny, kHomeRouter, "0003", 600, kAny)
            << MaybeGateway(GatewayInfo{"192.168.1.1", "wlp2s0", LinkKind::wifi});
        QTest::newRow("cable by its device link")
            << route("enp3s0", kAny, kOffice, "0003", 100, kAny)
            << MaybeGateway(GatewayInfo{"10.0.0.1", "enp3s0", LinkKind::cable});
        // Wi-Fi is listed first at metric 600 and cable second at 100; the cable wins, so the
        // reader compares metrics instead of stopping at the first match.
        QTest::newRow("lowest metric wins over listing order")
            << route("wlp2s0", kAny, kHomeRouter, "0003", 600, kAny) + route("enp3s0", kAny, kOffice, "0003", 100, kAny)
            << MaybeGateway(GatewayInfo{"10.0.0.1", "enp3s0", LinkKind::cable});
        // With equal metrics the earlier line is kept.
        QTest::newRow("a tie keeps the first")
            << route("wlp2s0", kAny, kHomeRouter, "0003", 100, kAny) + route("enp3s0", kAny, kOffice, "0003", 100, kAny)
            << MaybeGateway(GatewayInfo{"192.168.1.1", "wlp2s0", LinkKind::wifi});
        QTest::newRow("a default route without a gateway is passed over")
            << route("tun0", kAny, kAny, "0001", 0, kAny) + route("enp3s0", kAny, kOffice, "0003", 100, kAny)
            << MaybeGateway(GatewayInfo{"10.0.0.1", "enp3s0", LinkKind::cable});
        QTest::newRow("a route that is down is passed over")
            << route("enp3s0", kAny, kOffice, "0002", 0, kAny) + route("wlp2s0", kAny, kHomeRouter, "0003", 600, kAny)
            << MaybeGateway(GatewayInfo{"192.168.1.1", "wlp2s0", LinkKind::wifi});
        // A route counts as default only when destination and mask are both zero: the first line
        // has a network destination, the second a zero destination but a non-zero mask, so neither
        // is taken.
        QTest::newRow("only network routes: none")
            << route("enp3s0", "0000000A", kAny, "0001", 100, "00FFFFFF")
                   + route("enp3s0", kAny, kOffice, "0003", 100, "00FFFFFF")
            << MaybeGateway();
        QTest::newRow("virtual interface: kind by name")
            << route("wlan0", kAny, kHomeRouter, "0003", 0, kAny)
            << MaybeGateway(GatewayInfo{"192.168.1.1", "wlan0", LinkKind::wifi});
        QTest::newRow("virtual interface, no telling name: other")
            << route("tun0", kAny, kOffice, "0003", 0, kAny) << MaybeGateway(GatewayInfo{"10.0.0.1", "tun0", LinkKind::other});
        // The first line has too few tab fields and the second has fields that are not hex; both
        // are dropped and reading goes on to the valid line.
        QTest::newRow("short and garbled lines are skipped")
            << QStringLiteral("eth0 00000000\nzz\tnothex\tnothex\t0003\t0\t0\t1\t00000000\n")
                   + route("enp3s0", kAny, kOffice, "0003", 100, kAny)
            << MaybeGateway(GatewayInfo{"10.0.0.1", "enp3s0", LinkKind::cable});
        // The file then holds only the header.
        QTest::newRow("empty table") << QString() << MaybeGateway();
    }
    void chooseDefaultRoute()
    {
        QFETCH(QString, table);
        QFETCH(MaybeGateway, expected);
        const QString path = m_dir.filePath("route");
        QFile file(path);
        // Truncate matters because every row reuses the same file name and must not see the
        // previous row's lines.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write((kHeader + table).toLatin1());
        file.close();
        QCOMPARE(readRouteTableGateway(path, m_dir.filePath("net")), expected);
    }

    // A table path that does not exist yields no gateway.
    void missingTableGivesNone()
    {
        QCOMPARE(readRouteTableGateway(m_dir.filePath("absent"), m_dir.filePath("net")), MaybeGateway());
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(RouteTableGatewayTest)
#include "route_table_gateway_test.moc"
