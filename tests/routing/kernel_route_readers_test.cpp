/*
 * Checks the kernelRoutes helpers that read JSON from the ip tool. defaultRoutesFrom joins a route
 * listing with the link listing kLinks into DefaultRouteCandidate entries, deviceOfRouteGet takes
 * the device from a route lookup, and tunnelPrefixes turns a route set and an endpoint into IPv4
 * prefixes. The default route rows also pass what was read to chooseForPin, so each row fixes both
 * the candidates and the interface the choice lands on.
 */
#include "routing/linux/kernel_route_readers.h"

#include <QTest>

using namespace velmora;

namespace {

// `ip -j -d link show` of a machine with a wired card, Wi-Fi, a veth pair, a tunnel and a
// card without a cable.
const QByteArray kLinks = R"([
 {"ifindex":1,"ifname":"lo","flags":["LOOPBACK","UP","LOWER_UP"],"operstate":"UNKNOWN","link_type":"loopback"},
 {"ifindex":2,"ifname":"enp3s0","flags":["BROADCAST","MULTICAST","UP","LOWER_UP"],"operstate":"UP","link_type":"ether"},
 {"ifindex":3,"ifname":"wlp2s0","flags":["BROADCAST","MULTICAST","UP","LOWER_UP"],"operstate":"UP","link_type":"ether"},
 {"ifindex":4,"ifname":"veth0","flags":["BROADCAST","MULTICAST","UP","LOWER_UP"],"operstate":"UP","link_type":"ether",
  "linkinfo":{"info_kind":"veth"}},
 {"ifindex":5,"ifname":"tun0","flags":["POINTOPOINT","MULTICAST","NOARP","UP","LOWER_UP"],"operstate":"UNKNOWN",
  "link_type":"none","linkinfo":{"info_kind":"tun"}},
 {"ifindex":6,"ifname":"enp4s0","flags":["NO-CARRIER","BROADCAST","MULTICAST","UP"],"operstate":"DOWN","link_type":"ether"},
 {"ifindex":7,"ifname":"enp5s0","flags":["BROADCAST","MULTICAST"],"operstate":"DOWN","link_type":"ether"}
])";

// The arguments follow the aggregate's order: index, hop, metric, interface name, hardware, up.
DefaultRouteCandidate route(int index, const QString& hop, int metric, const QString& name, bool hardware, bool up)
{
    return DefaultRouteCandidate{index, hop, metric, name, hardware, up};
}

}

class KernelRouteReadersTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void defaultRoutes_data()
    {
        QTest::addColumn<QByteArray>("routes");
        QTest::addColumn<QList<DefaultRouteCandidate>>("expected");
        QTest::addColumn<QString>("pinnedOn"); // the interface the pin would use; empty: none

        // Candidates keep the kernel's order and take their index and hardware from the link
        // listing; the choice still goes to enp3s0 at the lower metric 100.
        QTest::newRow("wired and Wi-Fi, listed in the kernel's order")
            << QByteArray(R"([{"dst":"default","gateway":"192.168.1.1","dev":"wlp2s0","protocol":"dhcp","metric":600,"flags":[]},
                            {"dst":"default","gateway":"10.0.0.1","dev":"enp3s0","protocol":"dhcp","metric":100,"flags":[]}])")
            << QList{route(3, "192.168.1.1", 600, "wlp2s0", true, true), route(2, "10.0.0.1", 100, "enp3s0", true, true)}
            << "enp3s0";
        QTest::newRow("no default route") << QByteArray("[]") << QList<DefaultRouteCandidate>{} << "";
        QTest::newRow("empty output") << QByteArray("") << QList<DefaultRouteCandidate>{} << "";
        QTest::newRow("not JSON") << QByteArray("Error: ...") << QList<DefaultRouteCandidate>{} << "";
        // enp4s0 has no carrier in the link listing and its route is flagged linkdown, so it is
        // read as down, with its missing metric as 0, and Wi-Fi is chosen.
        QTest::newRow("a card without a cable is never up, even with the lowest metric")
            << QByteArray(R"([{"dst":"default","gateway":"10.9.9.1","dev":"enp4s0","flags":["linkdown"]},
                            {"dst":"default","gateway":"192.168.1.1","dev":"wlp2s0","metric":600,"flags":[]}])")
            << QList{route(6, "10.9.9.1", 0, "enp4s0", true, false), route(3, "192.168.1.1", 600, "wlp2s0", true, true)}
            << "wlp2s0";
        // enp5s0 is listed without UP, so its route is read as down even with empty route flags,
        // and nothing is chosen.
        QTest::newRow("a link switched off")
            << QByteArray(R"([{"dst":"default","gateway":"10.8.8.1","dev":"enp5s0","flags":[]}])")
            << QList{route(7, "10.8.8.1", 0, "enp5s0", true, false)} << "";
        // veth0 and tun0 carry a linkinfo kind and are read as not hardware; tun0 counts as up
        // though its state is UNKNOWN, and its route without a gateway gets an empty hop. The
        // lower metric on veth0 decides.
        QTest::newRow("a virtual link is taken only when no card has a way out")
            << QByteArray(R"([{"dst":"default","gateway":"172.20.0.1","dev":"veth0","metric":5,"flags":[]},
                            {"dst":"default","dev":"tun0","metric":50,"flags":[]}])")
            << QList{route(4, "172.20.0.1", 5, "veth0", false, true), route(5, "", 50, "tun0", false, true)} << "veth0";
        // Hardware comes before metric in the choice: enp3s0 at 20100 beats veth0 at 1.
        QTest::newRow("a card beats a cheaper virtual link")
            << QByteArray(R"([{"dst":"default","gateway":"172.20.0.1","dev":"veth0","metric":1,"flags":[]},
                            {"dst":"default","gateway":"10.0.0.1","dev":"enp3s0","metric":20100,"flags":[]}])")
            << QList{route(4, "172.20.0.1", 1, "veth0", false, true), route(2, "10.0.0.1", 20100, "enp3s0", true, true)}
            << "enp3s0";
        // A metric above the int range is clamped to 2147483647, while a text metric and a
        // negative one both become 0.
        QTest::newRow("odd metrics: beyond the integer range, fractional, text")
            << QByteArray(R"([{"dst":"default","gateway":"10.0.0.1","dev":"enp3s0","metric":4294967295,"flags":[]},
                            {"dst":"default","gateway":"10.0.0.2","dev":"enp3s0","metric":"7","flags":[]},
                            {"dst":"default","gateway":"10.0.0.3","dev":"enp3s0","metric":-3,"flags":[]}])")
            << QList{route(2, "10.0.0.1", 2147483647, "enp3s0", true, true), route(2, "10.0.0.2", 0, "enp3s0", true, true),
                     route(2, "10.0.0.3", 0, "enp3s0", true, true)}
            << "enp3s0";
        // Routes of type unreachable or blackhole give no candidate at all.
        QTest::newRow("unreachable and blackhole defaults are no way out")
            << QByteArray(R"([{"type":"unreachable","dst":"default","dev":"lo","metric":4278198272,"flags":[]},
                            {"type":"blackhole","dst":"default","flags":[]}])")
            << QList<DefaultRouteCandidate>{} << "";
        // Each next hop becomes its own candidate with the route's metric of 10; a hop flagged
        // dead is down although its card works.
        QTest::newRow("several next hops, one dead")
            << QByteArray(R"([{"dst":"default","metric":10,"flags":[],"nexthops":[
                               {"gateway":"10.0.0.1","dev":"enp3s0","weight":1,"flags":["dead"]},
                               {"gateway":"192.168.1.1","dev":"wlp2s0","weight":1,"flags":[]}]}])")
            << QList{route(2, "10.0.0.1", 10, "enp3s0", true, false), route(3, "192.168.1.1", 10, "wlp2s0", true, true)}
            << "wlp2s0";
        // A device missing from the link listing gets index 0 and is neither hardware nor up.
        QTest::newRow("a link the listing does not know is not up")
            << QByteArray(R"([{"dst":"default","gateway":"10.0.0.1","dev":"gone0","flags":[]}])")
            << QList{route(0, "10.0.0.1", 0, "gone0", false, false)} << "";
    }
    void defaultRoutes()
    {
        QFETCH(QByteArray, routes);
        QFETCH(QList<DefaultRouteCandidate>, expected);
        QFETCH(QString, pinnedOn);
        const QList<DefaultRouteCandidate> read = kernelRoutes::defaultRoutesFrom(routes, kLinks);
        QCOMPARE(read, expected);
        const auto chosen = DefaultRouteCandidate::chooseForPin(read);
        // The choice is compared by interface name; no choice maps to an empty string.
        QCOMPARE(chosen ? chosen->alias : QString(), pinnedOn);
    }

    void unreadableLinksLeaveEveryRouteDown()
    {
        // When the link listing is not JSON, every route gets index 0, no hardware and down, just
        // as for an unknown device.
        const auto read = kernelRoutes::defaultRoutesFrom(
            R"([{"dst":"default","gateway":"10.0.0.1","dev":"enp3s0","flags":[]}])", "not json");
        QCOMPARE(read, QList{route(0, "10.0.0.1", 0, "enp3s0", false, false)});
    }

    void deviceOfARouteLookup_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("device");
        // The dev field is returned, and the other fields such as prefsrc, uid and cache play no
        // part.
        QTest::newRow("through a gateway")
            << QByteArray(R"([{"dst":"203.0.113.9","gateway":"192.0.2.1","dev":"phys0","prefsrc":"192.0.2.2","flags":[],"uid":0,"cache":[]}])")
            << "phys0";
        QTest::newRow("into the tunnel") << QByteArray(R"([{"dst":"198.51.100.5","dev":"velmora","prefsrc":"10.66.0.2"}])")
                                         << "velmora";
        // Empty or non-JSON output gives an empty device.
        QTest::newRow("nothing") << QByteArray("") << "";
        QTest::newRow("not JSON") << QByteArray("RTNETLINK answers: Network is unreachable") << "";
    }
    void deviceOfARouteLookup()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, device);
        QCOMPARE(kernelRoutes::deviceOfRouteGet(json), device);
    }

    void prefixesIntoTheTunnel_data()
    {
        QTest::addColumn<QStringList>("routeSet");
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QStringList>("prefixes");
        // Plain prefixes pass through unchanged and in order.
        QTest::newRow("plain form as it is") << QStringList{"198.51.100.0/28", "34.1.2.3/32"} << "203.0.113.9"
                                             << QStringList{"198.51.100.0/28", "34.1.2.3/32"};
        // The udp: and tcp: tags are stripped and a prefix seen a second time is dropped, so the
        // order follows first appearance.
        QTest::newRow("protocol form routes its prefixes, each once")
            << QStringList{"udp:198.51.100.32/28", "tcp:198.51.100.40/29", "tcp:198.51.100.32/28", "34.1.2.3/32"}
            << "203.0.113.9" << QStringList{"198.51.100.32/28", "198.51.100.40/29", "34.1.2.3/32"};
        QTest::newRow("host bits are cleared") << QStringList{"10.66.0.2/24"} << "203.0.113.9" << QStringList{"10.66.0.0/24"};
        QTest::newRow("the endpoint's own address is cut out")
            << QStringList{"203.0.113.0/29"} << "203.0.113.5"
            << QStringList{"203.0.113.0/30", "203.0.113.4/32", "203.0.113.6/31"};
        // A prefix that is only the endpoint disappears.
        QTest::newRow("the endpoint alone is left out") << QStringList{"203.0.113.9/32", "8.8.8.8/32"} << "203.0.113.9"
                                                        << QStringList{"8.8.8.8/32"};
        // The whole space is written as two /1 halves, and with an endpoint that is a name, no
        // address is cut out.
        QTest::newRow("everything becomes two halves") << QStringList{"0.0.0.0/0"} << "vpn.example"
                                                       << QStringList{"0.0.0.0/1", "128.0.0.0/1"};
        QTest::newRow("everything but the endpoint")
            << QStringList{"0.0.0.0/0"} << "128.0.0.0"
            << QStringList{"0.0.0.0/1", "128.0.0.1/32", "128.0.0.2/31", "128.0.0.4/30", "128.0.0.8/29", "128.0.0.16/28",
                           "128.0.0.32/27", "128.0.0.64/26", "128.0.0.128/25", "128.0.1.0/24", "128.0.2.0/23",
                           "128.0.4.0/22", "128.0.8.0/21", "128.0.16.0/20", "128.0.32.0/19", "128.0.64.0/18",
                           "128.0.128.0/17", "128.1.0.0/16", "128.2.0.0/15", "128.4.0.0/14", "128.8.0.0/13",
                           "128.16.0.0/12", "128.32.0.0/11", "128.64.0.0/10", "128.128.0.0/9", "129.0.0.0/8",
                           "130.0.0.0/7", "132.0.0.0/6", "136.0.0.0/5", "144.0.0.0/4", "160.0.0.0/3", "192.0.0.0/2"};
        QTest::newRow("what is no IPv4 prefix is left out")
            << QStringList{"2001:db8::/32", "example.com", "1.2.3.4", "icmp:1.2.3.0/24", " 9.9.9.0/24 "} << "203.0.113.9"
            << QStringList{"9.9.9.0/24"};
    }
    void prefixesIntoTheTunnel()
    {
        QFETCH(QStringList, routeSet);
        QFETCH(QString, endpoint);
        QFETCH(QStringList, prefixes);
        QCOMPARE(kernelRoutes::tunnelPrefixes(routeSet, endpoint), prefixes);
    }
};

QTEST_GUILESS_MAIN(KernelRouteReadersTest)
#include "kernel_route_readers_test.moc"
