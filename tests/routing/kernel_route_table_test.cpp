// The kernel's route table through the real `ip`, as root in a network namespace of the
// test's own: the pin, the tunnel's route set and live routes, and the removal of exactly
// the routes of ours. A "velmora" veth link stands in for the tunnel's interface.
#include "routing/linux/kernel_route_table.h"
#include "routing/route_manager.h"
#include "support/coro_test.h"
#include "support/network_namespace.h"
#include "support/temp_data_dir.h"
#include "tunnel/connection_log.h"

#include <QFile>
#include <QProcess>
#include <QTest>

using namespace velmora;

namespace {

bool ip(const QString& arguments)
{
    return QProcess::execute(QStringLiteral("ip"), arguments.split(QLatin1Char(' '))) == 0;
}

QString ipOutput(const QString& arguments)
{
    QProcess process;
    process.start(QStringLiteral("ip"), arguments.split(QLatin1Char(' ')));
    process.waitForFinished(5000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The whole IPv4 table, every table and kind of route, as the kernel lists it.
QString wholeTable()
{
    return ipOutput(QStringLiteral("-4 route show table all"));
}

// The interface `ip route get` names for the address.
QString leavesBy(const QString& address)
{
    const QString text = ipOutput(QStringLiteral("-4 route get ") + address);
    const qsizetype at = text.indexOf(QStringLiteral(" dev "));
    return at < 0 ? QString() : text.mid(at + 5).section(QLatin1Char(' '), 0, 0);
}

}

class KernelRouteTableTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Two ways out: a card-like veth (virtual to the kernel, as every test link is) with
        // the default route, and a second one with a costlier default route; the tunnel's
        // stand-in with its own network; and a route of the machine's own inside a lease
        // prefix, which must survive everything below.
        QVERIFY(ip("link add phys0 type veth peer name phys0-far"));
        QVERIFY(ip("link add phys1 type veth peer name phys1-far"));
        for (const char* link : {"phys0", "phys0-far", "phys1", "phys1-far"})
            QVERIFY(ip(QStringLiteral("link set %1 up").arg(QLatin1String(link))));
        QVERIFY(ip("addr add 192.0.2.2/24 dev phys0"));
        QVERIFY(ip("addr add 198.18.0.2/24 dev phys1"));
        QVERIFY(ip("route add default via 192.0.2.1 dev phys0 metric 100"));
        QVERIFY(ip("route add default via 198.18.0.1 dev phys1 metric 600"));
        QVERIFY(ip("link add velmora type veth peer name velmora-far"));
        QVERIFY(ip("addr add 10.66.0.2/24 dev velmora"));
        QVERIFY(ip("link set velmora up"));
        QVERIFY(ip("link set velmora-far up"));
        QVERIFY(ip("route add 198.51.100.128/25 via 198.18.0.1 dev phys1 proto static"));
        m_before = wholeTable();
    }

    void defaultRoutesAreReadFromTheKernel()
    {
        KernelRouteTable table(CommandRunner::system());
        const auto routes = test::runTask(table.defaultRoutes());
        QVERIFY(routes);
        QCOMPARE(routes->size(), 2);
        const auto chosen = DefaultRouteCandidate::chooseForPin(*routes);
        QVERIFY(chosen);
        QCOMPARE(chosen->alias, QStringLiteral("phys0"));
        QCOMPARE(chosen->nextHop, QStringLiteral("192.0.2.1"));
        QCOMPARE(chosen->metric, 100);
        QVERIFY(chosen->up);
        QVERIFY(!chosen->hardware);
        QVERIFY(chosen->ifIndex > 0);
    }

    // A whole connection's routing, then its take-down: the table is what it was.
    void aConnectionsRoutesComeAndGoExactly()
    {
        auto table = std::make_shared<KernelRouteTable>(CommandRunner::system());
        RouteManager routes(table);
        const auto pin = test::runTask(routes.pinEndpointRoute(QStringLiteral("203.0.113.9"))).value_or(std::nullopt);
        QVERIFY(pin);
        QCOMPARE(pin->interfaceAlias, QStringLiteral("phys0"));
        QVERIFY(test::runVoidTask(routes.routeTunnelSet(
            {QStringLiteral("198.51.100.0/24"), QStringLiteral("203.0.113.0/24"), QStringLiteral("10.66.0.0/24"),
             QStringLiteral("udp:100.64.7.0/24")},
            QStringLiteral("203.0.113.9"))));
        const auto live = test::runTask(routes.addTunnelRoute(QStringLiteral("34.1.2.3/32")));
        QVERIFY(live && live->added);
        const auto again = test::runTask(routes.addTunnelRoute(QStringLiteral("34.1.2.3/32")));
        QVERIFY(again && again->added); // already there counts

        QCOMPARE(leavesBy("198.51.100.7"), QStringLiteral("velmora"));
        QCOMPARE(leavesBy("198.51.100.200"), QStringLiteral("phys1")); // the machine's own, more specific
        QCOMPARE(leavesBy("203.0.113.77"), QStringLiteral("velmora"));
        QCOMPARE(leavesBy("203.0.113.9"), QStringLiteral("phys0"));   // the endpoint keeps its way out
        QCOMPARE(leavesBy("100.64.7.1"), QStringLiteral("velmora"));
        QCOMPARE(leavesBy("34.1.2.3"), QStringLiteral("velmora"));
        QCOMPARE(leavesBy("8.8.8.8"), QStringLiteral("phys0"));
        const QString during = ipOutput(QStringLiteral("-4 route show proto 118"));
        QVERIFY2(during.contains(QStringLiteral("203.0.113.9 via 192.0.2.1 dev phys0 metric 1")), qPrintable(during));

        test::TempDataDir dir;
        ConnectionLog log(dir.file("tunnel.log"));
        QVERIFY(test::runVoidTask(routes.describeEndpointRoute(log, QStringLiteral("203.0.113.9"))));
        QFile written(dir.file("tunnel.log"));
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(written.readAll()).contains(QString::fromUtf8("مسیر به 203.0.113.9 از رابط: phys0")));

        QVERIFY(test::runVoidTask(routes.unpinEndpointRoute()));
        QVERIFY(!ipOutput(QStringLiteral("-4 route show proto 118")).contains(QStringLiteral("203.0.113.9 ")));
        QCOMPARE(leavesBy("203.0.113.9"), QStringLiteral("phys0")); // cut out of the tunnel's prefixes all the same
        QVERIFY(test::runVoidTask(routes.removeOwnRoutes()));
        QCOMPARE(wholeTable(), m_before);
    }

    // A run that ended without its take-down: the next one's clean-up takes exactly ours.
    void leftoversOfAnEarlierRunGo()
    {
        KernelRouteTable earlier(CommandRunner::system());
        QVERIFY(test::runTask(earlier.pinEndpoint(QStringLiteral("203.0.113.9"),
                                                  DefaultRouteCandidate{0, QStringLiteral("198.18.0.1"), 600,
                                                                        QStringLiteral("phys1"), false, true}))
                    .value_or(false));
        QVERIFY(test::runVoidTask(earlier.routeTunnelSet({QStringLiteral("0.0.0.0/0")}, QStringLiteral("203.0.113.9"))));
        QCOMPARE(leavesBy("8.8.8.8"), QStringLiteral("velmora"));
        QVERIFY(wholeTable() != m_before);

        KernelRouteTable next(CommandRunner::system());
        QVERIFY(test::runVoidTask(next.removeOwnRoutes()));
        QCOMPARE(wholeTable(), m_before);
        QVERIFY(test::runVoidTask(next.removeOwnRoutes())); // nothing left: quiet
        QCOMPARE(wholeTable(), m_before);
    }

private:
    QString m_before;
};

VELMORA_E2E_MAIN(KernelRouteTableTest)
#include "kernel_route_table_test.moc"
