// Direct routed sharing with the kernel's tools: the commands of set-up, teardown and the
// health check, the checks that stop a set-up with the Windows script's own messages, and
// what the teardown puts back.
#include "sharing/kernel_readers.h"
#include "sharing/linux/linux_direct_sharing.h"
#include "sharing/sharing_error.h"
#include "support/coro_test.h"
#include "support/direct_rig.h"
#include "support/fake_runner.h"

#include <QTest>

// Needed so that QTest data columns can hold these types.
Q_DECLARE_METATYPE(velmora::RoutedHealth)
Q_DECLARE_METATYPE(std::optional<velmora::InterfaceSnapshot>)

using namespace velmora;

namespace {
// JSON for "ip -j -d link show": an uplink eth0, a veth console0, and the tunnel velmora with MTU
// 1420. For example, links(false) drops console0's LOWER_UP flag, which the checks read as cable
// out. links(true, false) omits the tunnel.
QString links(bool consoleCarrier = true, bool tunnel = true)
{
    QString json = QStringLiteral(R"([{"ifindex":2,"ifname":"eth0","flags":["UP","LOWER_UP"],"mtu":1500,"link_type":"ether"},)"
                                  R"({"ifindex":5,"ifname":"console0","flags":["UP"%1],"mtu":1500,"link_type":"ether","linkinfo":{"info_kind":"veth"}})")
                       .arg(consoleCarrier ? QStringLiteral(",\"LOWER_UP\"") : QString());
    if (tunnel)
        json += QStringLiteral(R"(,{"ifindex":9,"ifname":"velmora","flags":["UP","LOWER_UP"],"mtu":1420,"link_type":"none"})");
    return json + QLatin1Char(']');
}

QString addresses(const QList<std::pair<QString, QString>>& held)
{
    QStringList items;
    for (const auto& [link, address] : held)
        items << QStringLiteral(R"({"ifname":"%1","addr_info":[{"family":"inet","local":"%2","prefixlen":16}]})").arg(link, address);
    return QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']');
}

const QString kDefault = QStringLiteral(R"([{"dst":"default","gateway":"192.168.1.1","dev":"eth0"}])");
const QString kRouteViaConsole = QStringLiteral(R"([{"dst":"10.66.4.20","dev":"console0","prefsrc":"10.66.0.1"}])");

ConsoleAllocation allocation()
{
    return ConsoleAllocation{QStringLiteral("10.66.4.20"), 16, QStringLiteral("10.66.0.1"), QStringLiteral("10.66.0.1")};
}

// Renders each call as the program and its arguments joined by spaces. The rules, by contrast,
// match arguments joined by newlines, as their patterns show.
QStringList commands(const test::FakeRunner& fake)
{
    QStringList lines;
    for (const CommandRequest& call : fake.calls())
        lines << call.program + QLatin1Char(' ') + call.arguments.join(QLatin1Char(' '));
    return lines;
}

// The answers of a machine where the set-up goes through; a test puts its own rules first.
void usualMachine(test::FakeRunner& fake)
{
    // A link list in which console0 has carrier and the tunnel is up.
    fake.on("ip", "^-j\n-d\nlink\nshow$", CommandResult{0, links()});
    fake.on("ip", "^-j\n-4\nroute\nshow\ndefault$", CommandResult{0, kDefault});
    fake.on("ip", "^-j\n-4\naddr\nshow$", CommandResult{0, addresses({{"eth0", "192.168.1.5"}})});
    // No $ at the end, so this matches a route lookup for any destination.
    fake.on("ip", "^-j\nroute\nget", CommandResult{0, kRouteViaConsole});
    // Every forwarding read returns 0, and the fallback answers all the writes with success and
    // empty output.
    fake.on("sysctl", "^-n", CommandResult{0, "0\n"});
    fake.setFallback(CommandResult{0, ""});
}

// The callback captures lines by reference, so the returned component must not outlive the
// caller's list.
std::unique_ptr<LinuxDirectSharing> component(const test::FakeRunner& fake, test::DirectRig& rig, QStringList& lines)
{
    return std::make_unique<LinuxDirectSharing>(fake.runner(), [&lines](const QString& line) { lines << line; }, rig.services());
}
}

class LinuxDirectSharingTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The dynamic flag is read from the address entry, and a trailing newline after the JSON is
    // accepted. Error text that is not JSON gives no devices.
    void readers()
    {
        QCOMPARE(kernelReaders::addresses(R"([{"ifname":"eth0","addr_info":[{"family":"inet","local":"192.168.1.5","dynamic":true}]}])"),
                 (QList<kernelReaders::LinkAddress>{{"eth0", "192.168.1.5", true}}));
        QCOMPARE(kernelReaders::routeDevices(kDefault + "\n"), QStringList{"eth0"});
        QCOMPARE(kernelReaders::routeDevices("Error: Nexthop has invalid gateway."), QStringList());
    }

    void setUpTakesTheGatewayAndForwards()
    {
        test::DirectRig rig;
        test::FakeRunner fake;
        // An earlier run's gateway left on another link, and DHCP on the console adapter.
        fake.once("ip", "^-j\n-4\naddr\nshow$",
                  CommandResult{0, R"([{"ifname":"old0","addr_info":[{"family":"inet","local":"10.66.0.1"}]},)"
                                   R"({"ifname":"console0","addr_info":[{"family":"inet","local":"192.168.50.7","dynamic":true}]}])"});
        fake.once("ip", "^-j\n-4\naddr\nshow$",
                  CommandResult{0, R"([{"ifname":"console0","addr_info":[{"family":"inet","local":"192.168.50.7","dynamic":true}]}])"});
        // Placed before usualMachine, so this forwarding read of 1 wins over the usual 0.
        fake.on("sysctl", "^-n", CommandResult{0, "1\n"});
        usualMachine(fake);
        QStringList lines;
        auto direct = component(fake, rig, lines);
        const auto snapshot = test::runTask(direct->setUp("console0", allocation()));
        QVERIFY(snapshot);
        // The first field follows the forwarding read of 1, and the MTU is console0's 1500 from
        // the link list.
        QCOMPARE(*snapshot, (InterfaceSnapshot{"Enabled", 1500, "Enabled"}));
        // The stale address is removed from old0 and the addresses are read again before anything
        // is set on console0. The address is put on with replace. Forwarding is turned on for both
        // the console and the tunnel, and the route to the console is checked last.
        QCOMPARE(commands(fake), (QStringList{
                                     "ip -j -d link show",
                                     "ip -j -4 route show default",
                                     "ip -j -4 addr show",
                                     "ip -4 addr del 10.66.0.1/16 dev old0",
                                     "ip -j -4 addr show",
                                     "sysctl -n net/ipv4/conf/console0/forwarding",
                                     "ip -4 addr replace 10.66.0.1/16 dev console0",
                                     "ip link set dev console0 mtu 1384",
                                     "sysctl -w net/ipv4/conf/console0/forwarding=1",
                                     "sysctl -w net/ipv4/conf/velmora/forwarding=1",
                                     "ip -j route get 10.66.4.20",
                                 }));
        QCOMPARE(lines, (QStringList{QStringLiteral("اشتراک مستقیم — روی console0 برای 10.66.4.20…"),
                                     QStringLiteral("اشتراک مستقیم — رابط آماده شد")}));
    }

    // Each row replaces one answer of the usual machine. The failure message ends with the marker
    // in parentheses.
    void checksStopTheSetUp_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("message");

        QTest::newRow("cable out") << "^-j\n-d\nlink\nshow$" << links(false) << "کابلِ کنسول وصل نیست (adapter-down)";
        QTest::newRow("no tunnel") << "^-j\n-d\nlink\nshow$" << links(true, false) << "تونل بالا نیست (tunnel-down)";
        QTest::newRow("the computer's own uplink")
            << "^-j\n-4\nroute\nshow\ndefault$" << R"([{"dst":"default","gateway":"192.168.1.1","dev":"console0"}])"
            << "این رابط اینترنتِ خودِ کامپیوتر است (adapter-is-uplink)";
        // velmora's own 10.66 address does not count as a clash. eth1's address does, and the
        // message names eth1.
        QTest::newRow("another network in 10.66")
            << "^-j\n-4\naddr\nshow$" << addresses({{"velmora", "10.66.0.2"}, {"eth1", "10.66.3.3"}})
            << "شبکهی eth1 همین نشانیها را دارد (lan-clash)";
        QTest::newRow("console routed elsewhere") << "^-j\nroute\nget" << R"([{"dst":"10.66.4.20","dev":"eth0"}])"
                                                  << "مسیرِ کنسول از این رابط نمیگذرد (console-route-wrong)";
    }

    // The row's rule is added before usualMachine, so its answer wins over the usual one for the
    // same pattern.
    void checksStopTheSetUp()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, answer);
        QFETCH(QString, message);
        test::DirectRig rig;
        test::FakeRunner fake;
        fake.on("ip", pattern, CommandResult{0, answer});
        usualMachine(fake);
        QStringList lines;
        auto direct = component(fake, rig, lines);
        const auto failed = test::runTaskExpectingThrow<SharingError>(direct->setUp("console0", allocation()));
        QVERIFY(failed);
        QCOMPARE(failed->message, message);
        QCOMPARE(lines.value(1), QStringLiteral("اشتراک مستقیم — نشد: ") + message);
        // Undone without a snapshot: forwarding off and MTU 1500 on the adapter.
        const QStringList ran = commands(fake);
        QVERIFY(ran.contains("sysctl -w net/ipv4/conf/console0/forwarding=0"));
        QVERIFY(ran.contains("ip link set dev console0 mtu 1500"));
        // The undo ends by reading the addresses again.
        QCOMPARE(ran.last(), QStringLiteral("ip -j -4 addr show"));
    }

    // A name containing spaces is rejected before it can become arguments. Otherwise "mtu 9000"
    // could be read by ip as an extra setting.
    void oddAdapterNamesNeverReachACommand()
    {
        test::DirectRig rig;
        test::FakeRunner fake;
        usualMachine(fake);
        QStringList lines;
        auto direct = component(fake, rig, lines);
        const auto failed = test::runTaskExpectingThrow<SharingError>(direct->setUp("eth0 mtu 9000", allocation()));
        QVERIFY(failed);
        for (const QString& command : commands(fake))
            QVERIFY2(!command.contains("eth0 mtu 9000"), qPrintable(command));
    }

    // With a snapshot, forwarding and MTU are set back to its values. Without one, forwarding goes
    // off and the MTU goes to 1500. Either way, the settings are applied to each link that held
    // the gateway address, in the order the links were listed.
    void tearDownPutsBackTheSnapshot_data()
    {
        QTest::addColumn<std::optional<QString>>("adapter");
        QTest::addColumn<std::optional<InterfaceSnapshot>>("snapshot");
        QTest::addColumn<QStringList>("settings");

        QTest::newRow("with the snapshot")
            << std::optional<QString>("console0") << std::optional(InterfaceSnapshot{"Enabled", 1400, "Disabled"})
            << QStringList{"sysctl -w net/ipv4/conf/console0/forwarding=1", "ip link set dev console0 mtu 1400",
                           "sysctl -w net/ipv4/conf/old0/forwarding=1", "ip link set dev old0 mtu 1400"};
        QTest::newRow("without adapter and snapshot")
            << std::optional<QString>() << std::optional<InterfaceSnapshot>()
            << QStringList{"sysctl -w net/ipv4/conf/console0/forwarding=0", "ip link set dev console0 mtu 1500",
                           "sysctl -w net/ipv4/conf/old0/forwarding=0", "ip link set dev old0 mtu 1500"};
    }

    void tearDownPutsBackTheSnapshot()
    {
        QFETCH(std::optional<QString>, adapter);
        QFETCH(std::optional<InterfaceSnapshot>, snapshot);
        QFETCH(QStringList, settings);
        test::DirectRig rig;
        test::FakeRunner fake;
        fake.once("ip", "^-j\n-4\naddr\nshow$", CommandResult{0, addresses({{"console0", "10.66.0.1"}, {"old0", "10.66.0.1"}})});
        fake.on("ip", "^-j\n-4\naddr\nshow$", CommandResult{0, addresses({{"eth0", "192.168.1.5"}})});
        fake.setFallback(CommandResult{0, ""});
        QStringList lines;
        auto direct = component(fake, rig, lines);
        QCOMPARE(test::runTask(direct->tearDown(adapter, snapshot)), std::optional(true));
        QStringList expected{"ip -j -4 addr show", "ip -4 addr del 10.66.0.1/16 dev console0", "ip -4 addr del 10.66.0.1/16 dev old0"};
        // The tunnel's forwarding goes off after the per-link settings, and the final address read
        // confirms the removal.
        expected << settings << "sysctl -w net/ipv4/conf/velmora/forwarding=0" << "ip -j -4 addr show";
        QCOMPARE(commands(fake), expected);
        QVERIFY(lines.isEmpty());
    }

    // The fallback fails every write with exit 2, and every read still shows the address. The
    // teardown then returns false instead of throwing, and reports one line naming the address and
    // the link.
    void tearDownWithTheAddressStillThereIsIncomplete()
    {
        test::DirectRig rig;
        test::FakeRunner fake;
        fake.on("ip", "^-j\n-4\naddr\nshow$", CommandResult{0, addresses({{"console0", "10.66.0.1"}})});
        fake.setFallback(CommandResult{2, "RTNETLINK answers: Operation not permitted"});
        QStringList lines;
        auto direct = component(fake, rig, lines);
        QCOMPARE(test::runTask(direct->tearDown(QString("console0"), std::nullopt)), std::optional(false));
        QCOMPARE(lines, QStringList{QStringLiteral("اشتراک مستقیم — پاکسازی کامل نشد: 10.66.0.1 هنوز روی console0 است")});
    }

    void health_data()
    {
        QTest::addColumn<int>("linkExit");
        QTest::addColumn<bool>("carrier");
        QTest::addColumn<QString>("held");
        QTest::addColumn<RoutedHealth>("health");

        QTest::newRow("address in place") << 0 << true << "10.66.0.1" << RoutedHealth::ok;
        QTest::newRow("address gone") << 0 << true << "192.168.1.5" << RoutedHealth::needsEnable;
        QTest::newRow("cable out") << 0 << false << "10.66.0.1" << RoutedHealth::down;
        QTest::newRow("adapter gone") << 1 << true << "10.66.0.1" << RoutedHealth::failed;
    }

    void health()
    {
        QFETCH(int, linkExit);
        QFETCH(bool, carrier);
        QFETCH(QString, held);
        QFETCH(RoutedHealth, health);
        test::DirectRig rig;
        test::FakeRunner fake;
        const QString link = QStringLiteral(R"([{"ifname":"console0","flags":["UP"%1],"mtu":1384}])")
                                 .arg(carrier ? QStringLiteral(",\"LOWER_UP\"") : QString());
        // Both queries name console0 explicitly, so health is read for that one device only.
        fake.on("ip", "^-j\n-d\nlink\nshow\ndev\nconsole0$",
                CommandResult{linkExit, linkExit == 0 ? link : QStringLiteral("Device \"console0\" does not exist.")});
        fake.on("ip", "^-j\n-4\naddr\nshow\ndev\nconsole0$", CommandResult{0, addresses({{"console0", held}})});
        fake.setFallback(CommandResult{0, ""});
        QStringList lines;
        auto direct = component(fake, rig, lines);
        QCOMPARE(test::runTask(direct->checkHealth("console0")), std::optional(health));
        // Forwarding goes on again on both sides only while the address is there.
        QCOMPARE(commands(fake).contains("sysctl -w net/ipv4/conf/velmora/forwarding=1"), health == RoutedHealth::ok);
    }
};

QTEST_GUILESS_MAIN(LinuxDirectSharingTest)
#include "linux_direct_sharing_test.moc"
