// The plain method and WinNAT against the kernel, as root in a network namespace of the
// test's own: a "velmora" veth stands for the tunnel, a veth pair for the console's
// cable, and a third link whose forwarding nobody should touch. What a stop, a crash in
// the middle of a set-up (the next start's undo), a hand that switches forwarding off or
// removes the gateway address, and a tunnel address inside the console network do to the
// kernel's own settings.
#include "sharing/kernel_readers.h"
#include "sharing/linux/linux_ics_sharing.h"
#include "sharing/linux/linux_winnat_sharing.h"
#include "sharing/linux/plain_watch.h"
#include "sharing/sharing_cleanup.h"
#include "sharing/sharing_error.h"
#include "sharing/sharing_state_file.h"
#include "sharing/sharing_values.h"
#include "sharing/winnat_watch.h"
#include "support/coro_test.h"
#include "support/network_namespace.h"
#include "support/program_run.h"
#include "support/temp_data_dir.h"
#include "tunnel/command_runner.h"

#include <QRegularExpression>
#include <QTest>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

using test::run;
// Drives the plain sharing and WinNAT set-up against real kernel state and checks the result with
// ip, sysctl and nft. Before each row, init builds three veth pairs, switches forwarding off
// globally and on for other0 only, and checks that untouched() finds the baseline. Each test then
// starts, crashes, disturbs or stops a sharing, and ends by comparing untouched() with an empty
// string. cleanup deletes the links, both nft tables and the state file, so no row inherits
// another's kernel or file state. services() hands every plain sharing the same m_values, m_file
// and m_watch.
const QString kAdapter = QStringLiteral("console0");
const QString kOther = QStringLiteral("other0");
const QString kTunnel = QStringLiteral("velmora");
// untouched() requires exactly this value, so a stop that wrote back 1500 instead of the adapter's
// own MTU would fail. A start lowers it to 1384 here, 16 below.
const int kAdapterMtu = 1400; // not the 1500 every sharing falls back to

// A stop in the middle of a set-up: the command runs, then the client is gone.
struct Killed : std::exception
{
};

// The command line is rebuilt as "program arg arg…" so the row's regex sees what a shell would.
// The real process runs first, so its effect is already in the kernel when Killed is thrown.
// Example: "ip link set dev console0 up mtu 1384" matches "^ip link set dev console0 up mtu
// 1384$", so that MTU change stays and the caller's set-up is abandoned. Non-matching commands
// return their result normally.
QCoro::Task<CommandResult> launchThenDie(QRegularExpression last, CommandRequest request)
{
    const QString line = request.program + QLatin1Char(' ') + request.arguments.join(QLatin1Char(' '));
    CommandResult result = co_await launchProcess(std::move(request));
    if (last.match(line).hasMatch())
        throw Killed();
    co_return result;
}

// The regex is compiled once and captured by value. Every later command that matches throws, not
// only the first one.
CommandRunner dyingAfter(const QString& pattern)
{
    const QRegularExpression last(pattern);
    return CommandRunner([last](CommandRequest request) { return launchThenDie(last, std::move(request)); });
}

// "all" reads the global switch instead of a link. The output is trimmed of its newline so it
// compares equal to "0" or "1".
QString forwarding(const QString& link)
{
    return run("sysctl", {"-n", "net.ipv4.conf." + link + ".forwarding"}).output.trimmed();
}

// nft exits non-zero when the table is missing, so this is false both for a missing table and for
// nft failing.
bool tableExists(const QString& table)
{
    return run("nft", {"list", "table", "ip", table}).exitCode == 0;
}

// A substring match on the prefix form "/24". The same address with another prefix would not
// count.
bool hasGateway()
{
    return run("ip", {"-4", "addr", "show", "dev", kAdapter}).output.contains("192.168.137.1/24");
}

// Gives 0 when the link is gone or nothing parses. untouched() then reports the MTU as wrong
// rather than failing here.
int adapterMtu()
{
    const QList<kernelReaders::Link> links = kernelReaders::links(run("ip", {"-j", "-d", "link", "show", "dev", kAdapter}).output);
    return links.isEmpty() ? 0 : links.first().mtu;
}

// Everything as it was before any sharing.
QString untouched()
{
    // Every deviation is collected as text, so a failed QCOMPARE against an empty string shows
    // what was left. The baseline is: no gateway, MTU 1400, adapter forwarding 0, other0
    // forwarding 1, global forwarding 0, and neither table. Tunnel forwarding is not part of it,
    // so the tests check that separately.
    QStringList wrong;
    if (hasGateway())
        wrong << "192.168.137.1 still on the adapter";
    if (adapterMtu() != kAdapterMtu)
        wrong << "adapter MTU " + QString::number(adapterMtu());
    if (forwarding(kAdapter) != "0")
        wrong << "adapter forwarding " + forwarding(kAdapter);
    // other0 was switched on by hand in init. It must still be 1, which shows a sharing neither
    // touches links it does not share nor resets them wholesale.
    if (forwarding(kOther) != "1")
        wrong << "the other link's forwarding " + forwarding(kOther);
    // Global forwarding must stay 0, because a sharing should only enable the two links it needs.
    if (forwarding("all") != "0")
        wrong << "global forwarding " + forwarding("all");
    if (tableExists(LinuxIcsSharing::kTable) || tableExists(LinuxWinNatSharing::kTable))
        wrong << "a table of ours is left";
    return wrong.join("; ");
}

}

class PlainSharingE2eTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Fails the whole run early when nft is not usable, instead of failing every row.
        QCOMPARE(run("nft", {"list", "tables"}).exitCode, 0);
    }

    void init()
    {
        // Forwarding off everywhere, then on for the link nobody shares.
        QCOMPARE(run("sysctl", {"-w", "net.ipv4.ip_forward=0"}).exitCode, 0);
        QCOMPARE(run("ip", {"link", "add", kTunnel, "type", "veth", "peer", "name", "tpeer"}).exitCode, 0);
        QCOMPARE(run("ip", {"addr", "add", "10.8.0.2/24", "dev", kTunnel}).exitCode, 0);
        // The adapter is created with the odd MTU that untouched() expects back.
        QCOMPARE(run("ip", {"link", "add", kAdapter, "mtu", QString::number(kAdapterMtu), "type", "veth", "peer", "name", "cpeer"}).exitCode, 0);
        QCOMPARE(run("ip", {"link", "add", kOther, "type", "veth", "peer", "name", "opeer"}).exitCode, 0);
        for (const QString& link : {kTunnel, QStringLiteral("tpeer"), kAdapter, QStringLiteral("cpeer"), kOther})
            QCOMPARE(run("ip", {"link", "set", "dev", link, "up"}).exitCode, 0);
        QCOMPARE(run("sysctl", {"-w", "net.ipv4.conf." + kOther + ".forwarding=1"}).exitCode, 0);
        // A sharing recorded by a previous row in the shared values is dropped before this row
        // starts.
        m_values.reset();
        QCOMPARE(untouched(), QString());
    }

    // Results are ignored, because a row may already have removed a link or table, for example the
    // crash test deleting the tunnel. Deleting one end of a veth also removes its peer.
    void cleanup()
    {
        for (const QString& link : {kTunnel, kAdapter, kOther})
            run("ip", {"link", "del", link});
        run("nft", {"delete", "table", "ip", LinuxIcsSharing::kTable});
        run("nft", {"delete", "table", "ip", LinuxWinNatSharing::kTable});
        // Removing the file makes the next row's state file start empty. value_or covers a file
        // with no path.
        QFile::remove(m_file.path().value_or(QString()));
    }

    void stopPutsBackEachInterfacesOwnValues_data()
    {
        // Each row is a command run by hand after the start and before the stop. The stop must
        // still restore the baseline.
        QTest::addColumn<QStringList>("meanwhile"); // done by hand while sharing runs
        QTest::newRow("nothing") << QStringList{};
        QTest::newRow("the table deleted") << QStringList{"nft", "delete", "table", "ip", "velmora_share"};
        QTest::newRow("the table flushed") << QStringList{"nft", "flush", "table", "ip", "velmora_share"};
    }

    void stopPutsBackEachInterfacesOwnValues()
    {
        QFETCH(QStringList, meanwhile);
        LinuxIcsSharing plain(CommandRunner::system(), {}, services());
        QVERIFY(test::runTask(plain.startCableIcs(kAdapter, "1.1.1.1"), 20s));
        QVERIFY(hasGateway());
        // The start lowers the adapter's 1400 to 1384.
        QCOMPARE(adapterMtu(), 1384);
        QCOMPARE(forwarding(kAdapter), QStringLiteral("1"));
        QCOMPARE(forwarding(kTunnel), QStringLiteral("1"));
        QCOMPARE(forwarding("all"), QStringLiteral("0")); // only the two links it needs
        QVERIFY(tableExists(LinuxIcsSharing::kTable));
        // The "nothing" row has an empty list, so no command runs.
        if (!meanwhile.isEmpty())
            QCOMPARE(run(meanwhile.first(), meanwhile.mid(1)).exitCode, 0);

        QVERIFY(test::runVoidTask(plain.stopCableIcs(kAdapter), 20s));
        QCOMPARE(untouched(), QString());
        // The tunnel was at 0 before the start and must be back at 0, which untouched() alone does
        // not check.
        QCOMPARE(forwarding(kTunnel), QStringLiteral("0"));
        // toBool() is false both for false and for a missing key.
        QVERIFY(!m_file.load().value("plainActive").toBool());
    }

    void aCrashInsideASetUpIsUndoneAtTheNextStart_data()
    {
        // Each row names, as a regex, the last command allowed to run before the simulated crash.
        QTest::addColumn<bool>("winNat");
        QTest::addColumn<QString>("lastCommand");
        QTest::newRow("plain, after the MTU") << false << "^ip link set dev console0 up mtu 1384$";
        QTest::newRow("plain, after the address") << false << "^ip -4 addr replace 192.168.137.1/24";
        // sysctl is matched in its slash form, so the pattern must use that spelling. Rows ending
        // in "$" must match the whole line; the address rows anchor only the start, so any suffix
        // after the address still matches.
        QTest::newRow("plain, after the adapter's forwarding") << false << "^sysctl -w net/ipv4/conf/console0/forwarding=1$";
        QTest::newRow("WinNAT, after the address") << true << "^ip -4 addr replace 192.168.137.1/24";
        QTest::newRow("WinNAT, after the MTU") << true << "^ip link set dev console0 mtu 1384$";
    }

    void aCrashInsideASetUpIsUndoneAtTheNextStart()
    {
        QFETCH(bool, winNat);
        QFETCH(QString, lastCommand);
        const CommandRunner dying = dyingAfter(lastCommand);
        if (winNat) {
            // An hour-long interval keeps the watch from acting during the row.
            WinNatWatch watch(m_values, 1h);
            LinuxWinNatSharing component(dying, {}, WinNatServices{m_values, m_file, watch, {}, {}});
            QVERIFY(test::runTaskExpectingThrow<Killed>(component.setUp(kAdapter), 20s));
        } else {
            LinuxIcsSharing plain(dying, {}, services());
            QVERIFY(test::runTaskExpectingThrow<Killed>(plain.startCableIcs(kAdapter, "1.1.1.1"), 20s));
        }
        // Proves the crash really left something behind, so the clean-up below has work to do.
        QVERIFY(!untouched().isEmpty()); // the crash left a change

        // The next start, once the old tunnel is gone.
        QCOMPARE(run("ip", {"link", "del", kTunnel}).exitCode, 0);
        SharingCleanup cleanup(SharingComponents::forSystem(), m_file, m_values);
        // All three leftover steps run, whichever component crashed. The baseline must hold after
        // the full sequence.
        QVERIFY(test::runVoidTask(cleanup.cleanUpLeftoverIcs(), 20s));
        QVERIFY(test::runVoidTask(cleanup.undoDirectLeftover(), 20s));
        QVERIFY(test::runVoidTask(cleanup.undoWinNatLeftover(), 20s));
        QCOMPARE(untouched(), QString());
    }

    void theWatchRepairsWhatAHandUndid_data()
    {
        QTest::addColumn<QStringList>("meanwhile");
        // Each row undoes one part of a running sharing by hand while the watch is active.
        QTest::newRow("adapter forwarding off") << QStringList{"sysctl", "-w", "net.ipv4.conf.console0.forwarding=0"};
        QTest::newRow("tunnel forwarding off") << QStringList{"sysctl", "-w", "net.ipv4.conf.velmora.forwarding=0"};
        QTest::newRow("gateway address removed") << QStringList{"ip", "addr", "del", "192.168.137.1/24", "dev", "console0"};
        QTest::newRow("table deleted") << QStringList{"nft", "delete", "table", "ip", "velmora_share"};
    }

    void theWatchRepairsWhatAHandUndid()
    {
        QFETCH(QStringList, meanwhile);
        // A 200 ms interval lets the watch notice and repair well within the 5 s wait below.
        PlainWatch watch(m_values, 200ms);
        LinuxIcsSharing plain(CommandRunner::system(), {}, PlainServices{m_values, m_file, watch});
        QVERIFY(test::runTask(plain.startCableIcs(kAdapter, "1.1.1.1"), 20s));
        QVERIFY(watch.running());
        QCOMPARE(run(meanwhile.first(), meanwhile.mid(1)).exitCode, 0);
        // Besides the table's existence, this requires a masquerade rule inside it, so a table
        // that is back but empty does not count as repaired.
        const auto whole = [] {
            return hasGateway() && tableExists(LinuxIcsSharing::kTable) && forwarding(kAdapter) == "1" && forwarding(kTunnel) == "1"
                && run("nft", {"list", "table", "ip", "velmora_share"}).output.contains("masquerade");
        };
        // Polls until the set-up is whole again, for at most 5 s.
        QVERIFY(test::waitUntil(whole, 5s));

        // The repair kept the values from before the first set-up.
        QVERIFY(test::runVoidTask(plain.stopCableIcs(kAdapter), 20s));
        // The stop must also halt the watch it started.
        QVERIFY(!watch.running());
        QCOMPARE(untouched(), QString());
    }

    void aNewTunnelAdapterGetsItsForwarding()
    {
        // The plain sharing uses the fixture's one-hour watch, so only refitToNewTunnel can
        // restore tunnel forwarding here.
        LinuxIcsSharing plain(CommandRunner::system(), {}, services());
        QVERIFY(test::runTask(plain.startCableIcs(kAdapter, "1.1.1.1"), 20s));
        // The connection built again: a new tunnel adapter with the default forwarding.
        QCOMPARE(run("ip", {"link", "del", kTunnel}).exitCode, 0);
        // A new link with the same name starts at forwarding 0, as the check below confirms.
        QCOMPARE(run("ip", {"link", "add", kTunnel, "type", "veth", "peer", "name", "tpeer"}).exitCode, 0);
        QCOMPARE(run("ip", {"addr", "add", "10.8.0.3/24", "dev", kTunnel}).exitCode, 0);
        QCOMPARE(run("ip", {"link", "set", "dev", kTunnel, "up"}).exitCode, 0);
        QCOMPARE(forwarding(kTunnel), QStringLiteral("0"));
        // The refit must switch forwarding on for the new tunnel link. The stop afterwards must
        // still return to the baseline.
        QVERIFY(test::runVoidTask(plain.refitToNewTunnel(kAdapter), 20s));
        QCOMPARE(forwarding(kTunnel), QStringLiteral("1"));
        QVERIFY(test::runVoidTask(plain.stopCableIcs(kAdapter), 20s));
        QCOMPARE(untouched(), QString());
    }

    void aTunnelAddressInsideTheConsoleNetworkIsRefused()
    {
        QCOMPARE(run("ip", {"addr", "flush", "dev", kTunnel}).exitCode, 0);
        QCOMPARE(run("ip", {"addr", "add", "192.168.137.77/24", "dev", kTunnel}).exitCode, 0);
        LinuxIcsSharing plain(CommandRunner::system(), {}, services());
        // The start must refuse with a SharingError before changing anything: no current sharing
        // is recorded and the kernel still matches the baseline.
        const auto error = test::runTaskExpectingThrow<SharingError>(plain.startCableIcs(kAdapter, "1.1.1.1"), 20s);
        QVERIFY(error);
        // The exact message includes both the tunnel address and the console network.
        QCOMPARE(error->message, QStringLiteral("اشتراک برقرار نشد. نشانیِ تونل (192.168.137.77) در شبکهی کنسول (192.168.137.0/24) است"));
        QVERIFY(!m_values.currentSharing());
        QCOMPARE(untouched(), QString());

        WinNatWatch watch(m_values, 1h);
        LinuxWinNatSharing component(CommandRunner::system(), {}, WinNatServices{m_values, m_file, watch, {}, {}});
        // WinNAT refuses the same address. Only the network in the message is checked, along with
        // the absence of the gateway and of its table.
        const auto refused = test::runTaskExpectingThrow<SharingError>(component.setUp(kAdapter), 20s);
        QVERIFY(refused);
        QVERIFY(refused->message.contains("192.168.137.0/24"));
        QVERIFY(!hasGateway());
        QVERIFY(!tableExists(LinuxWinNatSharing::kTable));
    }

private:
    // Every call returns services built on the same three members, so state written by one sharing
    // is visible to the clean-up in the same row.
    PlainServices services() { return PlainServices{m_values, m_file, m_watch}; }

    test::TempDataDir m_data;
    SharingValues m_values{nullptr};
    // Declared after m_data, so the temporary directory exists before the file path is taken from
    // it.
    SharingStateFile m_file{m_data.file("console_direct.json")};
    // A one-hour interval keeps this shared watch from acting during rows that do not wait for it.
    PlainWatch m_watch{m_values, 1h};
};

VELMORA_E2E_MAIN(PlainSharingE2eTest)

#include "plain_sharing_e2e_test.moc"
