// The plain method with the kernel's tools: the commands it runs, the record it keeps in
// its table, and what a stop or a start-up clean-up puts back from that record.
#include "sharing/kernel_readers.h"
#include "sharing/linux/linux_ics_sharing.h"
#include "sharing/sharing_error.h"
#include "sharing/sharing_values.h"
#include "support/coro_test.h"
#include "support/fake_runner.h"

#include <QTest>

using namespace velmora;

namespace {
const char* kLinks =
    R"([{"ifindex":1,"ifname":"lo","flags":["LOOPBACK","UP","LOWER_UP"],"mtu":65536,"link_type":"loopback"},)"
    R"({"ifindex":2,"ifname":"eth0","flags":["BROADCAST","MULTICAST","UP","LOWER_UP"],"mtu":1500,"link_type":"ether"},)"
    R"({"ifindex":5,"ifname":"veth-c","flags":["BROADCAST","MULTICAST","UP"],"mtu":1384,"link_type":"ether","linkinfo":{"info_kind":"veth"}},)"
    R"({"ifindex":9,"ifname":"velmora","flags":["POINTOPOINT","UP","LOWER_UP"],"mtu":1420,"link_type":"none","linkinfo":{"info_kind":"tun"}}])";

const char* kTable = "table ip velmora_share {\n"
                     "\tcomment \"velmora adapter=veth-c forwarding=0\"\n"
                     "\tchain postrouting {\n"
                     "\t\ttype nat hook postrouting priority srcnat; policy accept;\n"
                     "\t\tip saddr 192.168.137.0/24 oifname \"velmora\" masquerade\n"
                     "\t}\n"
                     "}\n";

QStringList commands(const test::FakeRunner& fake)
{
    QStringList lines;
    for (const CommandRequest& call : fake.calls())
        lines << call.program + QLatin1Char(' ') + call.arguments.join(QLatin1Char(' '));
    return lines;
}
}

class LinuxIcsSharingTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readers()
    {
        const auto links = kernelReaders::links(kLinks);
        QCOMPARE(links.size(), 4);
        QCOMPARE(links.at(2), (kernelReaders::Link{"veth-c", "veth", false, 1384}));
        QCOMPARE(kernelReaders::shareRecord(kTable), std::optional<kernelReaders::ShareRecord>({"veth-c", "0"}));
        QCOMPARE(kernelReaders::shareRecord("table ip velmora_share {\n}\n"), std::nullopt);
        QCOMPARE(kernelReaders::addresses(R"([{"ifname":"veth-c","addr_info":[{"family":"inet","local":"192.168.137.1","prefixlen":24}]}])"),
                 (QList<kernelReaders::LinkAddress>{{"veth-c", "192.168.137.1"}}));
        QCOMPARE(kernelReaders::socketOwner("UNCONN 0 0 0.0.0.0:67 0.0.0.0:* users:((\"dnsmasq\",pid=812,fd=4))\n"),
                 std::optional<QString>("dnsmasq"));
        QCOMPARE(kernelReaders::socketOwner(""), std::nullopt);
        QVERIFY(kernelReaders::isPlainLinkName("enp3s0"));
        QVERIFY(!kernelReaders::isPlainLinkName("eth0\" accept; #"));
        QVERIFY(!kernelReaders::isPlainLinkName("a-name-that-is-far-too-long"));
    }

    void adaptersLeaveOutLoopbackAndTheTunnel()
    {
        SharingValues values{nullptr};
        test::FakeRunner fake;
        fake.on("ip", "^-j\n-d\nlink\nshow$", CommandResult{0, kLinks});
        LinuxIcsSharing ics(fake.runner(), {}, values);
        const auto adapters = test::runTask(ics.listAdapters());
        QVERIFY(adapters);
        QCOMPARE(*adapters, (QList<ShareableAdapter>{{"eth0", "ether", true}, {"veth-c", "veth", false}}));
    }

    void startBuildsTheTableWithItsRecord()
    {
        SharingValues values{nullptr};
        test::FakeRunner fake;
        fake.on("sysctl", "^-n", CommandResult{0, "0\n"});
        fake.on("nft", "^list", CommandResult{1, "Error: No such file or directory"});
        fake.setFallback(CommandResult{0, ""});
        LinuxIcsSharing ics(fake.runner(), {}, values);
        const auto settings = test::runTask(ics.startCableIcs("veth-c", "1.1.1.1"));
        QVERIFY(settings);
        QCOMPARE(settings->address, QStringLiteral("192.168.137.10"));
        QCOMPARE(commands(fake),
                 (QStringList{"sysctl -n net.ipv4.ip_forward", "nft list table ip velmora_share",
                              "ip link set dev veth-c up mtu 1384", "ip -4 addr replace 192.168.137.1/24 dev veth-c",
                              "nft add table ip velmora_share { comment \"velmora adapter=veth-c forwarding=0\" ; }",
                              "nft add chain ip velmora_share postrouting { type nat hook postrouting priority srcnat ; }",
                              "nft add rule ip velmora_share postrouting ip saddr 192.168.137.0/24 oifname \"velmora\" masquerade",
                              "sysctl -w net.ipv4.ip_forward=1"}));
        QCOMPARE(values.currentSharing()->adapter, std::optional<QString>("veth-c"));
    }

    void failedStepUndoesAndSaysWhy()
    {
        SharingValues values{nullptr};
        test::FakeRunner fake;
        fake.on("sysctl", "^-n", CommandResult{0, "1\n"});
        fake.on("nft", "^list", CommandResult{1, ""});
        fake.on("ip", "^link\nset", CommandResult{1, "Cannot find device \"veth-x\"\n"});
        fake.setFallback(CommandResult{0, ""});
        LinuxIcsSharing ics(fake.runner(), {}, values);
        const auto error = test::runTaskExpectingThrow<SharingError>(ics.startCableIcs("veth-x", "1.1.1.1"));
        QVERIFY(error);
        QCOMPARE(error->message, QStringLiteral("اشتراک برقرار نشد. Cannot find device \"veth-x\""));
        QVERIFY(!values.currentSharing());
        QCOMPARE(values.sharingOperationsInFlight(), 0);
    }

    void unsafeAdapterNameNeverReachesATool()
    {
        SharingValues values{nullptr};
        test::FakeRunner fake;
        fake.setFallback(CommandResult{0, ""});
        LinuxIcsSharing ics(fake.runner(), {}, values);
        QVERIFY(test::runTaskExpectingThrow<SharingError>(ics.startCableIcs("x\" accept", "1.1.1.1")));
        for (const CommandRequest& call : fake.calls())
            QVERIFY(!call.arguments.join(' ').contains("accept"));
    }

    void stopPutsBackWhatTheRecordSays()
    {
        SharingValues values{nullptr};
        test::FakeRunner fake;
        fake.on("nft", "^list", CommandResult{0, kTable});
        fake.on("ip", "^-j\n-4\naddr\nshow$",
                CommandResult{0, R"([{"ifname":"veth-c","addr_info":[{"family":"inet","local":"192.168.137.1"},{"family":"inet","local":"192.168.137.2"}]}])"});
        fake.setFallback(CommandResult{0, ""});
        LinuxIcsSharing ics(fake.runner(), {}, values);
        QVERIFY(test::runVoidTask(ics.stopCableIcs("veth-c")));
        QCOMPARE(commands(fake),
                 (QStringList{"nft list table ip velmora_share", "nft delete table ip velmora_share",
                              "sysctl -w net.ipv4.ip_forward=0", "ip -4 addr del 192.168.137.1/24 dev veth-c",
                              "ip -j -4 addr show", "ip -4 addr del 192.168.137.2/24 dev veth-c",
                              "ip link set dev veth-c mtu 1500"}));
    }

    void startUpCleanUpResetsOnlyConsoleMtus()
    {
        SharingValues values{nullptr};
        test::FakeRunner fake;
        fake.on("ip", "^-j\n-d\nlink\nshow$", CommandResult{0, kLinks});
        fake.setFallback(CommandResult{0, ""});
        LinuxIcsSharing ics(fake.runner(), {}, values);
        QVERIFY(test::runVoidTask(ics.resetConsoleMtus()));
        QCOMPARE(commands(fake), (QStringList{"ip -j -d link show", "ip link set dev veth-c mtu 1500"}));
    }

    void tunnelCheck()
    {
        SharingValues values{nullptr};
        test::FakeRunner fake;
        fake.on("ip", "show\ndev\nvelmora$", CommandResult{1, "Device \"velmora\" does not exist.\n"});
        fake.setFallback(CommandResult{0, ""});
        LinuxIcsSharing ics(fake.runner(), {}, values);
        QCOMPARE(test::runTask(ics.dropLeftoverNatAndCheckTunnel()), std::optional<bool>(false));
        QCOMPARE(commands(fake).first(), QStringLiteral("nft delete table ip velmora_winnat"));
    }
};

QTEST_GUILESS_MAIN(LinuxIcsSharingTest)
#include "linux_ics_sharing_test.moc"
