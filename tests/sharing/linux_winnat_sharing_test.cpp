// WinNAT sharing with the kernel's tools: the set-up in a table of its own, the teardown,
// and the health check read from the connection tracking, where only destinations routed
// into the tunnel count against the sharing and at most eight of them are looked up.
#include "sharing/kernel_readers.h"
#include "sharing/linux/linux_winnat_sharing.h"
#include "sharing/sharing_error.h"
#include "support/coro_test.h"
#include "support/fake_runner.h"
#include "support/winnat_rig.h"

#include <QTest>

// Lets the health value and the command result be stored in QTest data columns.
Q_DECLARE_METATYPE(velmora::WinNatHealth)
Q_DECLARE_METATYPE(velmora::CommandResult)

using namespace velmora;

namespace {
// Fixed prefix that every line the component logs begins with, as the expected lines below show.
const QString kPrefix = QStringLiteral("اشتراک WinNAT — ");
// The tunnel link's address. A tracked reply sent to it means the flow went out through the
// tunnel.
const QString kTunnelAddress = QStringLiteral("10.8.0.2");

// A listing with eth0 and the veth console0. consoleCarrier=false drops console0's LOWER_UP, and
// tunnel=false leaves the tun link out; the set-up checks need both cases.
QString links(bool consoleCarrier = true, bool tunnel = true)
{
    // %1 becomes either ,"LOWER_UP" or nothing, which decides whether console0 has carrier.
    QString json = QStringLiteral(R"([{"ifindex":2,"ifname":"eth0","flags":["UP","LOWER_UP"],"mtu":1500,"link_type":"ether"},)"
                                  R"({"ifindex":5,"ifname":"console0","flags":["UP"%1],"mtu":1500,"link_type":"ether","linkinfo":{"info_kind":"veth"}})")
                       .arg(consoleCarrier ? QStringLiteral(",\"LOWER_UP\"") : QString());
    if (tunnel)
        json += QStringLiteral(R"(,{"ifindex":9,"ifname":"velmora","flags":["UP","LOWER_UP"],"mtu":1420,"link_type":"none"})");
    // Closes the JSON array whether or not the tunnel entry was appended.
    return json + QLatin1Char(']');
}

QString consoleLink(bool carrier = true)
{
    // The one-link answer for console0 at MTU 1384, with carrier optional.
    return QStringLiteral(R"([{"ifindex":5,"ifname":"console0","flags":["UP"%1],"mtu":1384}])")
        .arg(carrier ? QStringLiteral(",\"LOWER_UP\"") : QString());
}

QString addressOf(const QString& link, const QString& address)
{
    // An address answer with one IPv4 /24 address on one link.
    return QStringLiteral(R"([{"ifname":"%1","addr_info":[{"family":"inet","local":"%2","prefixlen":24}]}])").arg(link, address);
}

// One /proc/net/nf_conntrack line: the console's flow to `destination`, answered to `translated`.
QString flow(const QString& destination, const QString& translated, const QString& source = QStringLiteral("192.168.137.10"))
{
    return QStringLiteral("ipv4     2 udp      17 28 src=%1 dst=%2 sport=50000 dport=3478 src=%2 dst=%3 sport=3478 dport=50000 mark=0 zone=0 use=2\n")
        .arg(source, destination, translated);
}

QString routeVia(const QString& device)
{
    // The answer for `ip -j route get`, naming the device the route leaves by.
    return QStringLiteral(R"([{"dst":"x","dev":"%1"}])").arg(device);
}

QStringList commands(const test::FakeRunner& fake)
{
    // Flattens each call into "program arg arg …", in call order.
    QStringList lines;
    for (const CommandRequest& call : fake.calls())
        lines << call.program + QLatin1Char(' ') + call.arguments.join(QLatin1Char(' '));
    return lines;
}

// A running sharing with the tunnel up; the test adds the connection tracking and routes.
void runningSharing(test::FakeRunner& fake)
{
    // console0 is up with carrier.
    fake.on("ip", "^-j\n-d\nlink\nshow\ndev\nconsole0$", CommandResult{0, consoleLink()});
    // console0 holds the gateway address .1.
    fake.on("ip", "^-j\n-4\naddr\nshow\ndev\nconsole0$", CommandResult{0, addressOf("console0", "192.168.137.1")});
    // The tunnel link has its address.
    fake.on("ip", "^-j\n-4\naddr\nshow\ndev\nvelmora$", CommandResult{0, addressOf("velmora", kTunnelAddress)});
    // The WinNAT table is present, though empty.
    fake.on("nft", "^list\ntable\nip\nvelmora_winnat$", CommandResult{0, "table ip velmora_winnat {\n}\n"});
    fake.setFallback(CommandResult{0, ""});
}
}

class LinuxWinNatSharingTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Reads conntrack lines into source, destination, reply source and reply destination.
    void trackedFlowsAreRead()
    {
        const QString listing = flow("34.1.2.3", kTunnelAddress)
            + "ipv4     2 icmp     1 29 src=192.168.137.10 dst=10.8.0.1 id=7 type=8 code=0 src=10.8.0.1 dst=10.8.0.2 type=0 code=0 id=7 mark=0 use=1\n"
            + "ipv6     10 udp      17 20 src=fe80::1 dst=ff02::fb sport=5353 dport=5353 [UNREPLIED] src=ff02::fb dst=fe80::1 sport=5353 dport=5353 use=1\n"
            + "tcp      6 431999 ESTABLISHED src=192.168.1.5 dst=1.1.1.1 sport=40000 dport=443 src=1.1.1.1 dst=192.168.1.5 sport=443 dport=40000 [ASSURED] use=1\n";
        // The IPv6 line is dropped. The TCP line, which lacks the leading family fields, still
        // parses. The ICMP flow is kept even though it has no ports.
        QCOMPARE(kernelReaders::trackedFlows(listing),
                 (QList<kernelReaders::TrackedFlow>{{"192.168.137.10", "34.1.2.3", "34.1.2.3", "10.8.0.2"},
                                                    {"192.168.137.10", "10.8.0.1", "10.8.0.1", "10.8.0.2"},
                                                    {"192.168.1.5", "1.1.1.1", "1.1.1.1", "192.168.1.5"}}));
    }

    void healthFromTheConnectionTracking_data()
    {
        QTest::addColumn<QString>("tracked");
        QTest::addColumn<QStringList>("tunnelRoutes"); // destinations routed into the tunnel
        QTest::addColumn<WinNatHealth>("health");
        QTest::addColumn<int>("lookups");

        // The reply went to the tunnel address, so the check is verified without any route lookup.
        QTest::newRow("a console flow with the tunnel's address") << flow("34.1.2.3", kTunnelAddress) << QStringList{"34.1.2.3"}
                                                                  << WinNatHealth::verified << 0;
        // The source lies outside the console's network, so this is no console flow: pending, and
        // nothing looked up.
        QTest::newRow("no console flow") << flow("1.1.1.1", "192.168.1.5", "192.168.1.5") << QStringList() << WinNatHealth::pending << 0;
        QTest::newRow("the console's own network does not count") << flow("192.168.137.1", "192.168.137.10") << QStringList()
                                                                  << WinNatHealth::pending << 0;
        // The flow was translated to another address, but its destination routes via eth0, so it
        // is not a leak. That costs one lookup.
        QTest::newRow("another address outside the tunnel's routes") << flow("8.8.8.8", "192.168.1.5") << QStringList()
                                                                     << WinNatHealth::pending << 1;
        // The flow was translated to another address while its destination routes into the tunnel:
        // leaking, after one lookup.
        QTest::newRow("another address towards the tunnel") << flow("34.1.2.3", "192.168.1.5") << QStringList{"34.1.2.3"}
                                                            << WinNatHealth::leaking << 1;
        // One flow looks like a leak after its lookup, but another flow answered to the tunnel
        // address, and that verified flow decides the result.
        QTest::newRow("a good flow wins") << flow("34.1.2.3", "192.168.1.5") + flow("34.1.2.4", kTunnelAddress)
                                          << QStringList{"34.1.2.3", "34.1.2.4"} << WinNatHealth::verified << 1;
        // The same destination appears twice but is looked up only once.
        QTest::newRow("one destination is looked up once") << flow("8.8.8.8", "192.168.1.5") + flow("8.8.8.8", "192.168.1.5")
                                                           << QStringList() << WinNatHealth::pending << 1;
        QString many;
        // The eight distinct destinations use up all eight lookups. The ninth flow, which routes
        // into the tunnel, is never examined, so the result stays pending.
        for (int i = 1; i <= 8; ++i)
            many += flow(QStringLiteral("8.8.8.%1").arg(i), "192.168.1.5");
        QTest::newRow("only eight destinations are examined") << many + flow("34.1.2.3", "192.168.1.5") << QStringList{"34.1.2.3"}
                                                              << WinNatHealth::pending << 8;
    }

    void healthFromTheConnectionTracking()
    {
        QFETCH(QString, tracked);
        QFETCH(QStringList, tunnelRoutes);
        QFETCH(WinNatHealth, health);
        QFETCH(int, lookups);
        test::WinNatRig rig;
        test::FakeRunner fake;
        // The connection tracking is read with cat from /proc/net/nf_conntrack.
        fake.on("cat", "^/proc/net/nf_conntrack$", CommandResult{0, tracked});
        for (const QString& destination : tunnelRoutes)
            fake.on("ip", "^-j\nroute\nget\n" + QRegularExpression::escape(destination) + "$", CommandResult{0, routeVia("velmora")});
        fake.on("ip", "^-j\nroute\nget\n", CommandResult{0, routeVia("eth0")});
        runningSharing(fake);
        QStringList lines;
        // The log callback collects every line the component writes.
        LinuxWinNatSharing component(fake.runner(), [&lines](const QString& line) { lines << line; }, rig.services());
        QCOMPARE(test::runTask(component.checkHealth("console0")), std::optional(health));
        // Counts the route lookups actually made against the row's expected count.
        QCOMPARE(commands(fake).filter(QRegularExpression("^ip -j route get ")).size(), lookups);
        // Only a leak is logged: the line names the address the flows went out with and the
        // tunnel's address.
        if (health == WinNatHealth::leaking)
            QCOMPARE(lines, QStringList{kPrefix + "نشستها با 192.168.1.5 بیرون رفتند، نه با نشانیِ تونل (10.8.0.2)"});
        else
            QVERIFY(lines.isEmpty());
    }

    void healthOfTheAdapterAndTheTunnel_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<CommandResult>("answer");
        QTest::addColumn<WinNatHealth>("health");

        // console0 has lost carrier: down.
        QTest::newRow("cable out") << "^-j\n-d\nlink\nshow\ndev\nconsole0$" << CommandResult{0, consoleLink(false)}
                                   << WinNatHealth::down;
        // The gateway address is missing from console0: needsEnable.
        QTest::newRow("gateway address gone") << "^-j\n-4\naddr\nshow\ndev\nconsole0$" << CommandResult{0, "[]"}
                                               << WinNatHealth::needsEnable;
        // The tunnel's address query fails: tunnelDown.
        QTest::newRow("tunnel gone") << "^-j\n-4\naddr\nshow\ndev\nvelmora$"
                                     << CommandResult{1, "Device \"velmora\" does not exist."} << WinNatHealth::tunnelDown;
        // The adapter's own query fails: failed.
        QTest::newRow("adapter gone") << "^-j\n-d\nlink\nshow\ndev\nconsole0$"
                                      << CommandResult{1, "Device \"console0\" does not exist."} << WinNatHealth::failed;
    }

    void healthOfTheAdapterAndTheTunnel()
    {
        QFETCH(QString, pattern);
        QFETCH(CommandResult, answer);
        QFETCH(WinNatHealth, health);
        test::WinNatRig rig;
        test::FakeRunner fake;
        // Registered before runningSharing's rule for the same command. The expected results show
        // the earlier rule is the one that answers.
        fake.on("ip", pattern, answer);
        // The tracking is empty, so only the adapter and tunnel answers decide the health.
        fake.on("cat", "^/proc/net/nf_conntrack$", CommandResult{0, ""});
        runningSharing(fake);
        LinuxWinNatSharing component(fake.runner(), {}, rig.services());
        QCOMPARE(test::runTask(component.checkHealth("console0")), std::optional(health));
    }

    void aMissingTableNeedsTheSetUp()
    {
        test::WinNatRig rig;
        test::FakeRunner fake;
        // The table is missing while the adapter and tunnel are fine, so the check asks for the
        // set-up again.
        fake.on("nft", "^list\ntable\nip\nvelmora_winnat$", CommandResult{1, "Error: No such file or directory"});
        runningSharing(fake);
        LinuxWinNatSharing component(fake.runner(), {}, rig.services());
        QCOMPARE(test::runTask(component.checkHealth("console0")), std::optional(WinNatHealth::needsEnable));
    }

    void anUnreadableTrackingIsAFailureLoggedOnce()
    {
        test::WinNatRig rig;
        test::FakeRunner fake;
        fake.on("cat", "^/proc/net/nf_conntrack$", CommandResult{1, "cat: /proc/net/nf_conntrack: No such file or directory\n"});
        runningSharing(fake);
        QStringList lines;
        LinuxWinNatSharing component(fake.runner(), [&lines](const QString& line) { lines << line; }, rig.services());
        // Both checks fail, but the reason is logged only once: the prefix, a fixed phrase and the
        // tool's stderr without its newline.
        QCOMPARE(test::runTask(component.checkHealth("console0")), std::optional(WinNatHealth::failed));
        QCOMPARE(test::runTask(component.checkHealth("console0")), std::optional(WinNatHealth::failed));
        QCOMPARE(lines, QStringList{kPrefix + "بازبینی نشد: cat: /proc/net/nf_conntrack: No such file or directory"});
    }

    void setUpMasqueradesInItsOwnTable()
    {
        test::WinNatRig rig;
        test::FakeRunner fake;
        fake.on("ip", "^-j\n-d\nlink\nshow$", CommandResult{0, links()});
        // The default route leaves by eth0, so console0 is not the computer's uplink.
        fake.on("ip", "^-j\n-4\nroute\nshow\ndefault$", CommandResult{0, R"([{"dst":"default","dev":"eth0"}])"});
        // An old gateway .1 is left on another link, old0, and the set-up removes it before taking
        // .1 itself.
        fake.on("ip", "^-j\n-4\naddr\nshow$", CommandResult{0, addressOf("old0", "192.168.137.1")});
        // The ICS method's table is absent, so the two methods do not collide.
        fake.on("nft", "^list\ntable\nip\nvelmora_share$", CommandResult{1, "Error: No such file or directory"});
        // Forwarding reads 0, which the snapshot records as "Disabled".
        fake.on("sysctl", "^-n", CommandResult{0, "0\n"});
        fake.setFallback(CommandResult{0, ""});
        QStringList lines;
        LinuxWinNatSharing component(fake.runner(), [&lines](const QString& line) { lines << line; }, rig.services());
        // The snapshot holds forwarding "Disabled", MTU 1500 from the link listing and DHCP
        // "Disabled", all taken before anything changes.
        QCOMPARE(test::runTask(component.setUp("console0")), std::optional(InterfaceSnapshot{"Disabled", 1500, "Disabled"}));
        // The checks come first: links, tunnel address and default route. Then the ICS table is
        // checked, a leftover WinNAT table is deleted and stale gateway addresses are removed.
        // Forwarding is read, then the address, table, chain and rule are added, MTU 1384 is set,
        // and forwarding is switched on for both links last. The table comment marks it as the
        // winnat method's.
        QCOMPARE(commands(fake), (QStringList{
                                     "ip -j -d link show",
                                     "ip -j -4 addr show dev velmora",
                                     "ip -j -4 route show default",
                                     "nft list table ip velmora_share",
                                     "nft delete table ip velmora_winnat",
                                     "ip -j -4 addr show",
                                     "ip -4 addr del 192.168.137.1/24 dev old0",
                                     "sysctl -n net/ipv4/conf/console0/forwarding",
                                     "ip -4 addr replace 192.168.137.1/24 dev console0",
                                     "nft add table ip velmora_winnat { comment \"velmora winnat adapter=console0\" ; }",
                                     "nft add chain ip velmora_winnat postrouting { type nat hook postrouting priority srcnat ; }",
                                     "nft add rule ip velmora_winnat postrouting ip saddr 192.168.137.0/24 oifname \"velmora\" masquerade",
                                     "ip link set dev console0 mtu 1384",
                                     "sysctl -w net/ipv4/conf/console0/forwarding=1",
                                     "sysctl -w net/ipv4/conf/velmora/forwarding=1",
                                 }));
        // One line as the set-up begins on the adapter and one when it is done.
        QCOMPARE(lines, (QStringList{kPrefix + "روی console0…", kPrefix + "برقرار شد"}));
    }

    void checksStopTheSetUp_data()
    {
        QTest::addColumn<QString>("linkListing");
        QTest::addColumn<QString>("defaults");
        QTest::addColumn<QString>("message");

        // console0 without carrier.
        QTest::newRow("cable out") << links(false) << "[]" << "کابلِ کنسول وصل نیست (adapter-down)";
        // The tun link is absent from the listing.
        QTest::newRow("no tunnel") << links(true, false) << "[]" << "تونل بالا نیست (tunnel-down)";
        // The default route leaves by console0, so it is the computer's own uplink.
        QTest::newRow("the computer's own uplink") << links() << R"([{"dst":"default","dev":"console0"}])"
                                                   << "این رابط اینترنتِ خودِ کامپیوتر است (adapter-is-uplink)";
    }

    void checksStopTheSetUp()
    {
        QFETCH(QString, linkListing);
        QFETCH(QString, defaults);
        QFETCH(QString, message);
        test::WinNatRig rig;
        test::FakeRunner fake;
        fake.on("ip", "^-j\n-d\nlink\nshow$", CommandResult{0, linkListing});
        fake.on("ip", "^-j\n-4\nroute\nshow\ndefault$", CommandResult{0, defaults});
        fake.on("nft", "^list\ntable\nip\nvelmora_winnat$", CommandResult{1, "Error: No such file or directory"});
        fake.setFallback(CommandResult{0, ""});
        QStringList lines;
        LinuxWinNatSharing component(fake.runner(), [&lines](const QString& line) { lines << line; }, rig.services());
        const auto failed = test::runTaskExpectingThrow<SharingError>(component.setUp("console0"));
        QVERIFY(failed);
        QCOMPARE(failed->message, message);
        // The second logged line is the prefix, a fixed phrase and the same message as the error.
        QCOMPARE(lines.value(1), kPrefix + "نشد: " + message);
        // Undone without a snapshot: forwarding off and MTU 1500.
        QVERIFY(commands(fake).contains("sysctl -w net/ipv4/conf/console0/forwarding=0"));
        QVERIFY(commands(fake).contains("ip link set dev console0 mtu 1500"));
        // No nft rule was ever added before the failed check stopped the set-up.
        QVERIFY(!commands(fake).filter("nft add").size());
    }

    void tearDownPutsBackTheSnapshot()
    {
        test::WinNatRig rig;
        test::FakeRunner fake;
        // A stray .2 address is found on console0 and is removed after the restore.
        fake.on("ip", "^-j\n-4\naddr\nshow$", CommandResult{0, addressOf("console0", "192.168.137.2")});
        // Listing the table fails, so the final check finds it gone and the teardown reports true.
        fake.on("nft", "^list\ntable\nip\nvelmora_winnat$", CommandResult{1, "Error: No such file or directory"});
        fake.setFallback(CommandResult{0, ""});
        LinuxWinNatSharing component(fake.runner(), {}, rig.services());
        // The snapshot to restore: forwarding "Enabled" and MTU 9000.
        QCOMPARE(test::runTask(component.tearDown(QStringLiteral("console0"), InterfaceSnapshot{"Enabled", 9000, "Disabled"})),
                 std::optional(true));
        // The table is deleted first, then .1 is removed and the snapshot restored. The tunnel's
        // forwarding is switched off, the remaining gateway addresses are swept, and finally the
        // table is listed to confirm it is gone.
        QCOMPARE(commands(fake), (QStringList{
                                     "nft delete table ip velmora_winnat",
                                     "ip -4 addr del 192.168.137.1/24 dev console0",
                                     "sysctl -w net/ipv4/conf/console0/forwarding=1",
                                     "ip link set dev console0 mtu 9000",
                                     "sysctl -w net/ipv4/conf/velmora/forwarding=0",
                                     "ip -j -4 addr show",
                                     "ip -4 addr del 192.168.137.2/24 dev console0",
                                     "nft list table ip velmora_winnat",
                                 }));

        // A table that stays is an incomplete clean-up.
        test::FakeRunner stuck;
        // Every command succeeds, so listing the table also succeeds, and the table reads as still
        // there.
        stuck.setFallback(CommandResult{0, ""});
        QStringList lines;
        LinuxWinNatSharing stuckComponent(stuck.runner(), [&lines](const QString& line) { lines << line; }, rig.services());
        // No adapter and no snapshot. The teardown reports an incomplete clean-up.
        QCOMPARE(test::runTask(stuckComponent.tearDown(std::nullopt, std::nullopt)), std::optional(false));
        // A single line names the table that remains.
        QCOMPARE(lines, QStringList{kPrefix + "پاکسازی کامل نشد: جدولِ velmora_winnat هنوز هست"});
    }
};

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(LinuxWinNatSharingTest)
#include "linux_winnat_sharing_test.moc"
