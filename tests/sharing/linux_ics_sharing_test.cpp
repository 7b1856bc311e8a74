// The plain method with the kernel's tools: the commands it runs, the undo record it keeps
// in the sharing state file before it changes anything, and what a stop or a start-up
// clean-up puts back from that record.
#include "sharing/kernel_readers.h"
#include "sharing/linux/linux_ics_sharing.h"
#include "sharing/linux/plain_record.h"
#include "sharing/linux/plain_watch.h"
#include "sharing/sharing_error.h"
#include "sharing/sharing_state_file.h"
#include "sharing/sharing_values.h"
#include "support/coro_test.h"
#include "support/fake_runner.h"

#include <QJsonObject>
#include <QTemporaryDir>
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

const char* kConsoleLink =
    R"([{"ifindex":5,"ifname":"veth-c","flags":["BROADCAST","MULTICAST","UP","LOWER_UP"],"mtu":1400,"link_type":"ether","linkinfo":{"info_kind":"veth"}}])";

// The process-wide things of the plain method, fresh for one test.
struct Rig
{
    PlainServices services() { return PlainServices{values, file, watch}; }

    QTemporaryDir dir;
    SharingValues values{nullptr};
    // Declared after `dir`, so the directory already exists when the state file's path inside it
    // is formed. Member order decides this, and each rig gets its own file.
    SharingStateFile file{dir.filePath(QStringLiteral("console_direct.json"))};
    // Built from the same values with an hour-long duration. The tests only ask whether the watch
    // is running after a start or a stop.
    PlainWatch watch{values, std::chrono::hours(1)};
};

// The record a start on veth-c is expected to write. Forwarding is "Enabled" because sysctl reads
// 1, the MTU is 1400 from kConsoleLink, DHCP is "Disabled", and the tunnel's forwarding is false
// because its sysctl reads 0.
const PlainRecord kRecord{QStringLiteral("veth-c"), InterfaceSnapshot{QStringLiteral("Enabled"), 1400, QStringLiteral("Disabled")}, false};

// Flattens each call the fake saw into "program arg arg …", in call order, so whole command
// sequences compare as plain strings.
QStringList commands(const test::FakeRunner& fake)
{
    QStringList lines;
    for (const CommandRequest& call : fake.calls())
        lines << call.program + QLatin1Char(' ') + call.arguments.join(QLatin1Char(' '));
    return lines;
}
}

// Each private slot is one test. A slot ending in _data feeds its rows to the slot of the same
// name without the suffix.
class LinuxIcsSharingTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readers()
    {
        // Pure parsing checks of the kernel readers: no commands run here.
        const auto links = kernelReaders::links(kLinks);
        QCOMPARE(links.size(), 4);
        // The third field follows LOWER_UP (carrier), so the veth without it reads false. The last
        // field is the listed MTU.
        QCOMPARE(links.at(2), (kernelReaders::Link{"veth-c", "veth", false, 1384}));
        QCOMPARE(kernelReaders::shareRecord(kTable), std::optional<kernelReaders::ShareRecord>({"veth-c", "0"}));
        // A table that carries no comment yields no share record at all.
        QCOMPARE(kernelReaders::shareRecord("table ip velmora_share {\n}\n"), std::nullopt);
        QCOMPARE(kernelReaders::shareRecord("table ip velmora_share {\n\tcomment \"velmora adapter=veth-c\"\n}\n"),
                 std::optional<kernelReaders::ShareRecord>({"veth-c", ""}));
        QCOMPARE(kernelReaders::shareComment({"veth-c", ""}), QStringLiteral("velmora adapter=veth-c"));
        QCOMPARE(kernelReaders::addresses(R"([{"ifname":"veth-c","addr_info":[{"family":"inet","local":"192.168.137.1","prefixlen":24}]}])"),
                 (QList<kernelReaders::LinkAddress>{{"veth-c", "192.168.137.1"}}));
        // The owner is the process name from the users:(( … )) part of an ss line. Empty output
        // has no owner.
        QCOMPARE(kernelReaders::socketOwner("UNCONN 0 0 0.0.0.0:67 0.0.0.0:* users:((\"dnsmasq\",pid=812,fd=4))\n"),
                 std::optional<QString>("dnsmasq"));
        QCOMPARE(kernelReaders::socketOwner(""), std::nullopt);
        QVERIFY(kernelReaders::isPlainLinkName("enp3s0"));
        QVERIFY(!kernelReaders::isPlainLinkName("eth0\" accept; #"));
        QVERIFY(!kernelReaders::isPlainLinkName("a-name-that-is-far-too-long"));
    }

    void adaptersLeaveOutLoopbackAndTheTunnel()
    {
        Rig rig;
        test::FakeRunner fake;
        // The pattern is matched against the arguments joined by newlines. The anchors make it
        // answer only the bare link listing, not a listing for one device.
        fake.on("ip", "^-j\n-d\nlink\nshow$", CommandResult{0, kLinks});
        LinuxIcsSharing ics(fake.runner(), {}, rig.services());
        const auto adapters = test::runTask(ics.listAdapters());
        QVERIFY(adapters);
        // eth0 with carrier and veth-c without. lo and the tun link are left out of the list.
        QCOMPARE(*adapters, (QList<ShareableAdapter>{{"eth0", "ether", true}, {"veth-c", "veth", false}}));
    }

    void startRecordsBeforeItChanges()
    {
        Rig rig;
        test::FakeRunner fake;
        // The adapter's forwarding reads 1 and the tunnel's reads 0. These become "Enabled" and
        // false in the record.
        fake.on("sysctl", "^-n\nnet/ipv4/conf/veth-c/forwarding$", CommandResult{0, "1\n"});
        fake.on("sysctl", "^-n\nnet/ipv4/conf/velmora/forwarding$", CommandResult{0, "0\n"});
        fake.on("ip", "^-j\n-d\nlink\nshow\ndev\nveth-c$", CommandResult{0, kConsoleLink});
        std::optional<PlainRecord> atFirstChange;
        // The first `ip link set` is the first change made to the system. Loading the record at
        // that moment proves it was saved before anything was altered.
        fake.on("ip", "^link\nset", [&](const CommandRequest&) {
            atFirstChange = PlainRecord::load(rig.file);
            return CommandResult{0, ""};
        });
        // Every command without a rule succeeds with empty output.
        fake.setFallback(CommandResult{0, ""});
        LinuxIcsSharing ics(fake.runner(), {}, rig.services());
        const auto settings = test::runTask(ics.startCableIcs("veth-c", "1.1.1.1"));
        QVERIFY(settings);
        QCOMPARE(settings->address, QStringLiteral("192.168.137.10"));
        QCOMPARE(atFirstChange, std::optional<PlainRecord>(kRecord));
        // Reads come first: the tunnel's address, then a delete of any earlier table, then the
        // link, the address and both forwarding values. Only then come the changes: the link is
        // brought up at MTU 1384, the gateway address is set, and the table, chain and masquerade
        // rule are added. Forwarding is switched on for both links last. The table comment written
        // here carries no forwarding value.
        QCOMPARE(commands(fake),
                 (QStringList{"ip -j -4 addr show dev velmora", "nft delete table ip velmora_share",
                              "ip -j -d link show dev veth-c", "ip -j -4 addr show dev veth-c",
                              "sysctl -n net/ipv4/conf/veth-c/forwarding", "sysctl -n net/ipv4/conf/velmora/forwarding",
                              "ip link set dev veth-c up mtu 1384", "ip -4 addr replace 192.168.137.1/24 dev veth-c",
                              "nft add table ip velmora_share { comment \"velmora adapter=veth-c\" ; }",
                              "nft add chain ip velmora_share postrouting { type nat hook postrouting priority srcnat ; }",
                              "nft add rule ip velmora_share postrouting ip saddr 192.168.137.0/24 oifname \"velmora\" masquerade",
                              "sysctl -w net/ipv4/conf/veth-c/forwarding=1", "sysctl -w net/ipv4/conf/velmora/forwarding=1"}));
        // The shared values now name veth-c as the adapter being shared, and the watch was
        // started.
        QCOMPARE(rig.values.currentSharing()->adapter, std::optional<QString>("veth-c"));
        QVERIFY(rig.watch.running());
    }

    void aStartAgainKeepsTheFirstValues()
    {
        Rig rig;
        // A record is already present, as after an earlier start that was never stopped.
        kRecord.save(rig.file);
        test::FakeRunner fake;
        fake.setFallback(CommandResult{0, ""});
        LinuxIcsSharing ics(fake.runner(), {}, rig.services());
        QVERIFY(test::runTask(ics.startCableIcs("veth-c", "1.1.1.1")));
        // The second start leaves the stored record as it was. A stop therefore still puts back
        // the values from before the first start, not the ones the first start set.
        QCOMPARE(PlainRecord::load(rig.file), std::optional<PlainRecord>(kRecord));
        QVERIFY(commands(fake).filter("sysctl -n").isEmpty()); // nothing read again
    }

    // A failing step must undo what was done, clear the record and report the tool's own words.
    void failedStepUndoesAndSaysWhy()
    {
        Rig rig;
        SharingValues& values = rig.values;
        test::FakeRunner fake;
        fake.on("sysctl", "^-n", CommandResult{0, "1\n"});
        // Listing the table fails, so the undo finds no table to delete.
        fake.on("nft", "^list", CommandResult{1, ""});
        // The link change fails with the tool's stderr. That text, without its trailing newline,
        // follows the fixed prefix in the error message.
        fake.on("ip", "^link\nset", CommandResult{1, "Cannot find device \"veth-x\"\n"});
        fake.setFallback(CommandResult{0, ""});
        LinuxIcsSharing ics(fake.runner(), {}, rig.services());
        const auto error = test::runTaskExpectingThrow<SharingError>(ics.startCableIcs("veth-x", "1.1.1.1"));
        QVERIFY(error);
        QCOMPARE(error->message, QStringLiteral("اشتراک برقرار نشد. Cannot find device \"veth-x\""));
        // After the failure nothing counts as shared, the record is gone and the operation counter
        // is back at zero.
        QVERIFY(!values.currentSharing());
        QVERIFY(!PlainRecord::load(rig.file)); // put back and cleared
        QCOMPARE(values.sharingOperationsInFlight(), 0);
    }

    void unsafeAdapterNameNeverReachesATool()
    {
        Rig rig;
        test::FakeRunner fake;
        fake.setFallback(CommandResult{0, ""});
        LinuxIcsSharing ics(fake.runner(), {}, rig.services());
        // A name holding a quote and a space is refused. No argument passed to any program carries
        // its tail.
        QVERIFY(test::runTaskExpectingThrow<SharingError>(ics.startCableIcs("x\" accept", "1.1.1.1")));
        for (const CommandRequest& call : fake.calls())
            QVERIFY(!call.arguments.join(' ').contains("accept"));
    }

    void stopPutsBackWhatTheRecordSays_data()
    {
        QTest::addColumn<bool>("recorded");
        QTest::addColumn<bool>("tableThere");
        QTest::addColumn<QStringList>("expected");
        // Every stop lists all IPv4 addresses and removes the second address .2 still found on
        // veth-c. Both rows that have a record end with these two commands.
        const QStringList secondDns{"ip -j -4 addr show", "ip -4 addr del 192.168.137.2/24 dev veth-c"};
        // What kRecord puts back after the gateway address is removed: forwarding 1 for "Enabled",
        // MTU 1400, and tunnel forwarding 0 for false.
        const QStringList restore{"ip -4 addr del 192.168.137.1/24 dev veth-c", "sysctl -w net/ipv4/conf/veth-c/forwarding=1",
                                  "ip link set dev veth-c mtu 1400", "sysctl -w net/ipv4/conf/velmora/forwarding=0"};
        // When the table exists, it is deleted before the record is restored.
        QTest::newRow("record and table")
            << true << true << QStringList{"nft list table ip velmora_share", "nft delete table ip velmora_share"} + restore + secondDns;
        // With the table gone there is nothing to delete, but the record is still restored in
        // full.
        QTest::newRow("record, table lost") << true << false << QStringList{"nft list table ip velmora_share"} + restore + secondDns;
        // A table without a record: the adapter comes from the table's comment. No forwarding is
        // written, even though kTable's comment holds forwarding=0. The MTU goes to 1500, and that
        // happens only after the address sweep.
        QTest::newRow("table without a record")
            << false << true
            << QStringList{"nft list table ip velmora_share", "nft delete table ip velmora_share",
                           "ip -4 addr del 192.168.137.1/24 dev veth-c"}
                   + secondDns + QStringList{"ip link set dev veth-c mtu 1500"};
    }

    void stopPutsBackWhatTheRecordSays()
    {
        QFETCH(bool, recorded);
        QFETCH(bool, tableThere);
        QFETCH(QStringList, expected);
        Rig rig;
        if (recorded)
            kRecord.save(rig.file);
        test::FakeRunner fake;
        // The listing answers with kTable, or fails the way nft does for a missing table.
        fake.on("nft", "^list", tableThere ? CommandResult{0, kTable} : CommandResult{1, "Error: No such file or directory"});
        // Both .1 and .2 are on veth-c, so the sweep has a second address to remove.
        fake.on("ip", "^-j\n-4\naddr\nshow$",
                CommandResult{0, R"([{"ifname":"veth-c","addr_info":[{"family":"inet","local":"192.168.137.1"},{"family":"inet","local":"192.168.137.2"}]}])"});
        fake.setFallback(CommandResult{0, ""});
        LinuxIcsSharing ics(fake.runner(), {}, rig.services());
        QVERIFY(test::runVoidTask(ics.stopCableIcs("veth-c")));
        QCOMPARE(commands(fake), expected);
        // In every row the record is cleared and the watch stopped.
        QVERIFY(!PlainRecord::load(rig.file));
        QVERIFY(!rig.watch.running());
    }

    // The state file lies where the user's other programs may write: a recorded value that
    // could never have been recorded changes nothing.
    void undoSkipsWhatCouldNotHaveBeenRecorded_data()
    {
        QTest::addColumn<QJsonObject>("stored");
        QTest::addColumn<QStringList>("expected");
        // Builds the stored JSON directly rather than through PlainRecord, so it can hold values a
        // start would never write.
        const auto record = [](const QString& adapter, const QJsonValue& mtu, const QJsonValue& forwarding) {
            QJsonObject snapshot{{"forwarding", forwarding}, {"mtu", mtu}, {"dhcp", "Disabled"}};
            return QJsonObject{{"plainActive", true}, {"plainAdapter", adapter}, {"plainSnapshot", snapshot},
                               {"plainTunnelForwarding", false}};
        };
        const QString tunnelBack = QStringLiteral("sysctl -w net/ipv4/conf/velmora/forwarding=0");
        // "all" and "default" are sysctl conf names that stand for more than one interface. The
        // adapter part is skipped entirely, and only the table check and the tunnel's forwarding
        // remain.
        QTest::newRow("every interface")
            << record("all", 1400, "Enabled") << QStringList{"nft list table ip velmora_share", tunnelBack};
        QTest::newRow("default interface")
            << record("default", 1400, "Enabled") << QStringList{"nft list table ip velmora_share", tunnelBack};
        // An MTU of 68 is not put back. The address is still removed and forwarding restored.
        QTest::newRow("tiny MTU") << record("veth-c", 68, "Enabled")
                                  << QStringList{"nft list table ip velmora_share", "ip -4 addr del 192.168.137.1/24 dev veth-c",
                                                 "sysctl -w net/ipv4/conf/veth-c/forwarding=1", tunnelBack};
        // A forwarding value with a newline and a second setting in it is not written. The address
        // and the MTU still are.
        QTest::newRow("unknown switch") << record("veth-c", 1400, "1\nnet.ipv4.ip_forward=1")
                                        << QStringList{"nft list table ip velmora_share", "ip -4 addr del 192.168.137.1/24 dev veth-c",
                                                       "ip link set dev veth-c mtu 1400", tunnelBack};
    }

    void undoSkipsWhatCouldNotHaveBeenRecorded()
    {
        QFETCH(QJsonObject, stored);
        QFETCH(QStringList, expected);
        Rig rig;
        // Writes the raw object into the state file as the record disableAllIcs will find.
        rig.file.update(stored);
        test::FakeRunner fake;
        fake.on("nft", "^list", CommandResult{1, "Error: No such file or directory"});
        fake.setFallback(CommandResult{0, ""});
        LinuxIcsSharing ics(fake.runner(), {}, rig.services());
        // In every row the tunnel's forwarding goes back to 0 because plainTunnelForwarding is
        // false, and the record is cleared afterwards.
        QVERIFY(test::runVoidTask(ics.disableAllIcs()));
        QCOMPARE(commands(fake), expected);
        QVERIFY(!PlainRecord::load(rig.file));
    }

    void aRecordAloneIsSharingLeftBehind()
    {
        Rig rig;
        test::FakeRunner fake;
        fake.on("nft", "^list", CommandResult{1, "Error: No such file or directory"});
        LinuxIcsSharing ics(fake.runner(), {}, rig.services());
        // No table and no record: nothing is left behind. Then the record alone, with the table
        // still missing, counts as sharing left behind.
        QCOMPARE(test::runTask(ics.sharingLeftBehind()), std::optional<bool>(false));
        kRecord.save(rig.file);
        QCOMPARE(test::runTask(ics.sharingLeftBehind()), std::optional<bool>(true));
    }

    void startUpCleanUpResetsOnlyConsoleMtus()
    {
        Rig rig;
        test::FakeRunner fake;
        fake.on("ip", "^-j\n-d\nlink\nshow$", CommandResult{0, kLinks});
        fake.setFallback(CommandResult{0, ""});
        LinuxIcsSharing ics(fake.runner(), {}, rig.services());
        QVERIFY(test::runVoidTask(ics.resetConsoleMtus()));
        // Only veth-c, the veth link, is set to 1500. eth0, lo and the tun link get no command.
        QCOMPARE(commands(fake), (QStringList{"ip -j -d link show", "ip link set dev veth-c mtu 1500"}));
    }

    void tunnelCheck()
    {
        Rig rig;
        test::FakeRunner fake;
        // The tunnel device query fails as if the link did not exist, so the check answers false.
        fake.on("ip", "show\ndev\nvelmora$", CommandResult{1, "Device \"velmora\" does not exist.\n"});
        fake.setFallback(CommandResult{0, ""});
        LinuxIcsSharing ics(fake.runner(), {}, rig.services());
        QCOMPARE(test::runTask(ics.dropLeftoverNatAndCheckTunnel()), std::optional<bool>(false));
        // The WinNAT method's table is deleted before anything else is asked.
        QCOMPARE(commands(fake).first(), QStringLiteral("nft delete table ip velmora_winnat"));
    }
};

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(LinuxIcsSharingTest)
#include "linux_ics_sharing_test.moc"
