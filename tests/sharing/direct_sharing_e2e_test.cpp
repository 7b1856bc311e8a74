// Direct routed sharing end to end, as root: a "console" network namespace joined to the
// client's by a veth pair. The client connects a game through the development backend and
// engine and shares the tunnel directly on the veth; the console, set up by hand with the
// allocated address, the mask, gateway 10.66.0.1 and DNS 10.66.0.1, pings the tunnel's
// gateway with its own address as the source and resolves game names on 10.66.0.1. A
// disconnect and reconnect keeps it working through the reattachment; a killed client's
// changes are put back at the next start.
#include "app/window_activity.h"
#include "latency/cancel_token.h"
#include "connection/connection_factory.h"
#include "connection/console_sharing_inputs.h"
#include "routing/dns_message.h"
#include "routing/upstream_relay.h"
#include "sharing/console_detector.h"
#include "sharing/console_route_journal.h"
#include "sharing/console_sharing.h"
#include "sharing/sharing_cleanup.h"
#include "sharing/sharing_state_file.h"
#include "sharing/sharing_values.h"
#include "support/coro_test.h"
#include "support/dev_seed.h"
#include "support/dev_server_fixture.h"
#include "support/fake_dns_upstream.h"
#include "support/network_namespace.h"
#include "support/program_run.h"
#include "support/temp_data_dir.h"
#include "tunnel/uapi_client.h"

#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <cstdio>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

using test::run;
using test::Run;
using namespace test::seed;
// Names only the console asks for, each with an address in a /24 nothing else opens (a
// console's answers may open their whole /24).
const QString kConsoleName = QStringLiteral("auth.np.direct-check.example");
// This name is asked for only after the reconnect, so its route cannot already be open from the
// first check.
const QString kConsoleNameAgain = QStringLiteral("matchmaking.np.direct-check.example");
const QString kGameName = QStringLiteral("match.skyreach-arena.example");
const QString kAdapter = QStringLiteral("console0");

// The process id keeps the namespace names of concurrent runs apart.
QString console()
{
    return QStringLiteral("velmora-dconsole-%1").arg(QCoreApplication::applicationPid());
}

// These are the upstream's answers, and `consoleWorks` also uses them to check what the console
// received. Each console name has its own /24, and every other name gets `kGameServer`.
QString addressFor(const QString& name)
{
    if (name == kConsoleName)
        return QStringLiteral("34.1.3.77");
    if (name == kConsoleNameAgain)
        return QStringLiteral("34.1.4.78");
    if (name == kGameName)
        return QStringLiteral("34.1.5.79");
    return kGameServer;
}

// A command inside the console's namespace.
Run inConsole(QStringList arguments, int limitMs = 15000)
{
    // Defaults to 15 s; the ping in `consoleWorks` passes 20 s.
    return test::inNamespace(console(), std::move(arguments), limitMs);
}

// `-n` prints only the value, and trimming drops the newline so it compares with "1" or the saved
// value.
QString adapterForwarding()
{
    return run(QStringLiteral("sysctl"), {"-n", "net/ipv4/conf/" + kAdapter + "/forwarding"}).output.trimmed();
}

// Empty when the adapter holds no IPv4 address.
QString adapterText()
{
    // `-4` limits the listing to IPv4, so text is present only when an IPv4 address is on the
    // adapter.
    return run(QStringLiteral("ip"), {"-4", "addr", "show", "dev", kAdapter}).output;
}

QString linkText()
{
    return run(QStringLiteral("ip"), {"link", "show", "dev", kAdapter}).output;
}

// Declared here because `main` calls them and their bodies come after the test class.
int consoleQuery(const QStringList& arguments);
int directAndWait(const QStringList& arguments);

}

class DirectSharingE2eTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        qputenv("VELMORA_RUN_DIR", m_run.path().toUtf8());
        // This removes a namespace left by an earlier killed run; its failure when none exists is
        // ignored.
        run("ip", {"netns", "del", console()});
        QCOMPARE(run("ip", {"netns", "add", console()}).exitCode, 0);
        // The veth peer is created directly inside the console namespace as `eth0`, so the host
        // side stays `console0`.
        QCOMPARE(run("ip", {"link", "add", kAdapter, "type", "veth", "peer", "name", "eth0", "netns", console()}).exitCode, 0);
        QCOMPARE(inConsole({"ip", "link", "set", "dev", "lo", "up"}).exitCode, 0);
        QCOMPARE(inConsole({"ip", "link", "set", "dev", "eth0", "up"}).exitCode, 0);
        QCOMPARE(run("ip", {"link", "set", "dev", kAdapter, "up"}).exitCode, 0);
        // Saved before any sharing, so later checks can require that stopping restores exactly
        // this value.
        m_forwardingBefore = adapterForwarding();

        QVERIFY2(m_backend.start(), qPrintable(m_backend.error()));
        m_token = m_backend.login(QStringLiteral("9121234567"));
        QVERIFY(!m_token.isEmpty());
        // Kept in a member so the upstream keeps listening for the whole run.
        m_upstream = test::seed::startLeaseNameServer(addressFor);
        QVERIFY(m_upstream->isListening());
        m_connection = makeConnectionController(m_token, m_backend.baseUrl(), {}, setup());
    }

    void cleanupTestCase()
    {
        // The connection is disconnected before the namespace goes, so the tunnel is not left
        // running.
        if (m_connection)
            test::runVoidTask(m_connection->disconnect(), 20s);
        run("ip", {"netns", "del", console()});
    }

    void consoleLivesInsideTheTunnelsNetwork()
    {
        auto config = test::runTask(m_connection->connect(CancelToken::make(), kGame, kExitNode, std::nullopt), 30s);
        QVERIFY(config);

        SharingValues& values = SharingValues::instance();
        // Sharing log lines collect in `m_log`, which the failure messages print.
        ConsoleSharing sharing(SharingComponents::forSystem(), [this](const QString& line) { m_log << line; },
                               SharingStateFile::instance(), ConsoleRouteJournal::instance(), ConsoleDetector::instance(),
                               values, WindowActivity::instance());
        sharing.setInputs(consoleSharingInputs(m_connection.get()));
        sharing.open();
        // The adapter list must finish refreshing before an adapter can be selected by name.
        QVERIFY(test::waitUntil([&] { return !sharing.refreshing(); }));
        sharing.selectAdapterByName(kAdapter);
        sharing.setPreferDirect(true);
        QVERIFY(test::runVoidTask(sharing.toggle(), 30s));
        // Both notice and error must be empty; on failure, their texts and the log are printed.
        QVERIFY2(!sharing.notice() && !sharing.error(), qPrintable(sharing.noticeText() + sharing.errorText() + '\n' + m_log.join('\n')));
        QVERIFY(values.currentDirect());
        const ConsoleSettings shown = *sharing.settings();
        QVERIFY2(shown.address.startsWith("10.66."), qPrintable(shown.address));
        QCOMPARE(shown.mask, QStringLiteral("255.255.0.0"));
        QCOMPARE(shown.gateway, QStringLiteral("10.66.0.1"));
        QCOMPARE(shown.dns, QStringLiteral("10.66.0.1"));
        QCOMPARE(sharing.consoleDnsText(), QStringLiteral("10.66.0.1"));
        QVERIFY(SharingStateFile::instance().load().value("active").toBool());
        QVERIFY(adapterText().contains("10.66.0.1/16"));
        QVERIFY(linkText().contains("mtu 1384"));
        QCOMPARE(adapterForwarding(), QStringLiteral("1"));
        const Run rules = run("nft", {"list", "ruleset"});
        // No masquerade rule means traffic leaves with the console's own address, which
        // `countArrivalsAt` checks at the exit node.
        QVERIFY2(rules.exitCode == 0 && !rules.output.contains("masquerade"), qPrintable(rules.output)); // no translation

        // The console is set up by hand with exactly these values.
        QCOMPARE(inConsole({"ip", "link", "set", "dev", "eth0", "mtu", QString::number(shown.mtu)}).exitCode, 0);
        // `prefixLength` turns the shown mask into the CIDR length, so the console's address
        // matches the adapter's /16.
        QCOMPARE(inConsole({"ip", "addr", "add", shown.address + '/' + QString::number(test::prefixLength(shown.mask)), "dev", "eth0"}).exitCode, 0);
        QCOMPARE(inConsole({"ip", "route", "add", "default", "via", shown.gateway}).exitCode, 0);

        // It reaches the tunnel's gateway, and what leaves through the tunnel carries the
        // console's own address.
        consoleWorks(*config, shown.address, {kConsoleName, kGameName});

        // A disconnect and a reconnect: the same address is asked for and granted again.
        const int changes = values.directChanged();
        QVERIFY(test::runVoidTask(m_connection->disconnect(), 20s));
        config = test::runTask(m_connection->connect(CancelToken::make(), kGame, kExitNode, std::nullopt), 30s);
        QVERIFY(config);
        QVERIFY(test::waitUntil([&] { return values.directChanged() > changes; }, 20s));
        QVERIFY(values.currentDirect());
        // The reconnect must be granted the same address, so the console's manual settings stay
        // valid.
        QCOMPARE(values.currentDirect()->allocation.address, shown.address);
        QCOMPARE(values.currentDirect()->problem, std::optional<RoutedProblem>());
        // The inputs are supplied again from the connection before the second check.
        sharing.setInputs(consoleSharingInputs(m_connection.get()));
        consoleWorks(*config, shown.address, {kConsoleNameAgain});

        // Stopping puts the adapter back.
        QVERIFY(test::runVoidTask(sharing.toggle(), 20s));
        QVERIFY(!values.currentDirect());
        QVERIFY2(!adapterText().contains("10.66.0.1"), qPrintable(adapterText()));
        QVERIFY2(linkText().contains("mtu 1500"), qPrintable(linkText()));
        QCOMPARE(adapterForwarding(), m_forwardingBefore);
        // The default of `true` makes a missing key fail, so the file must explicitly say
        // inactive.
        QCOMPARE(SharingStateFile::instance().load().value("active").toBool(true), false);
        sharing.close();
        // Clears the console's address so a later run starts without it.
        inConsole({"ip", "addr", "flush", "dev", "eth0"});
    }

    void killedClientIsUndoneAtTheNextStart()
    {
        // Disconnected first so the child client can make its own connection.
        QVERIFY(test::runVoidTask(m_connection->disconnect(), 20s));
        // Settings a teardown without the snapshot would not give back (forwarding off, MTU 1500).
        QCOMPARE(run("sysctl", {"-w", "net/ipv4/conf/" + kAdapter + "/forwarding=1"}).exitCode, 0);
        // The value 1420 differs from both 1500 and the shared MTU, so the later check shows the
        // snapshot's value came back.
        QCOMPARE(run("ip", {"link", "set", "dev", kAdapter, "mtu", "1420"}).exitCode, 0);
        QProcess client;
        client.setProcessChannelMode(QProcess::MergedChannels);
        // The child is this same binary in `--direct-and-wait` mode, given the login token and the
        // backend URL.
        client.start(QCoreApplication::applicationFilePath(), {"--direct-and-wait", m_token, m_backend.baseUrl()});
        QVERIFY(client.waitForStarted());
        QByteArray said;
        QVERIFY2(test::waitUntil([&] {
                     said += client.readAll();
                     // Output is read until "shared" appears or the child exits, so a failed start
                     // ends the wait early.
                     return said.contains("shared") || client.state() == QProcess::NotRunning;
                 }, 60s),
                 said.constData());
        QVERIFY2(said.contains("shared direct"), said.constData());
        QVERIFY(adapterText().contains("10.66.0.1/16"));
        QVERIFY(linkText().contains("mtu 1384"));
        ::kill(client.processId(), SIGKILL);
        QVERIFY(client.waitForFinished(5000));
        // SIGKILL gives the child no chance to tear down, so the state file still says active.
        QCOMPARE(SharingStateFile::instance().load().value("active").toBool(), true);

        // The next start puts back what the snapshot in the file says.
        SharingCleanup cleanup(SharingComponents::forSystem(), SharingStateFile::instance(), SharingValues::instance());
        // This stands in for the next start: the cleanup works only from the state file's
        // snapshot.
        QVERIFY(test::runVoidTask(cleanup.undoDirectLeftover(), 20s));
        QVERIFY2(!adapterText().contains("10.66.0.1"), qPrintable(adapterText()));
        QVERIFY2(linkText().contains("mtu 1420"), qPrintable(linkText()));
        // Forwarding is back to the 1 set before the child ran, not to the value saved at setup.
        QCOMPARE(adapterForwarding(), QStringLiteral("1"));
        QCOMPARE(SharingStateFile::instance().load().value("active").toBool(true), false);
        // Host settings are restored by hand after the check, since the snapshot's values were the
        // test's own.
        run("sysctl", {"-w", "net/ipv4/conf/" + kAdapter + "/forwarding=" + m_forwardingBefore});
        run("ip", {"link", "set", "dev", kAdapter, "mtu", "1500"});
        // The killed client's tunnel is collected like any leftover.
        QVERIFY(test::runVoidTask(m_connection->disconnect(), 20s));
    }

private:
    static ConnectionSetup setup()
    {
        ConnectionSetup setup;
        // The engine paths come from the build directory in the environment; `directAndWait`
        // builds the same setup.
        setup.engine.executablePath = qEnvironmentVariable("VELMORA_BINARY_DIR") + "/src/velmora";
        setup.engine.engineDirectory = qEnvironmentVariable("VELMORA_BINARY_DIR") + "/src";
        return setup;
    }

    void consoleWorks(const TunnelConfig& config, const QString& consoleAddress, const QStringList& names)
    {
        const QString node = exitNodeNamespace();
        QVERIFY(!node.isEmpty());
        // The counter is installed before the ping, so only this check's echo requests count.
        countArrivalsAt(node, consoleAddress);
        const Run ping = inConsole({"ping", "-n", "-c", "3", "-W", "3", config.lease.gateway}, 20000);
        QVERIFY2(ping.exitCode == 0, qPrintable(ping.output + '\n' + m_log.join('\n')));
        // A count above zero proves that echo requests arrived carrying the console's own address
        // as their source.
        QVERIFY2(arrivalsAt(node) > 0, "the console's own address never reached the exit node");

        for (const QString& name : names) {
            // The query runs inside the console namespace as this binary's `--console-query` mode,
            // with the server, name, tunnel key and endpoint as its arguments.
            const Run query = inConsole({QCoreApplication::applicationFilePath(), "--console-query", "10.66.0.1", name,
                                         config.lease.serverPublicKey, config.lease.endpoint}, 15000);
            QVERIFY2(query.exitCode == 0, qPrintable(query.output));
            QVERIFY2(query.output.contains("answer=" + addressFor(name) + '\n'), qPrintable(query.output));
            // Requires that the route for the answer was open in the tunnel before the console
            // could read the answer.
            QVERIFY2(query.output.contains("opened-before-reading=yes\n"), qPrintable(query.output));
        }
    }

    // The exit node is a real one: its network namespace, from the backend's state.
    QString exitNodeNamespace()
    {
        // The exit node's namespace is found by its id in the backend's development state, and an
        // empty result means it is missing.
        for (const QJsonValue& node : m_backend.get(QStringLiteral("/__dev/state")).json.value("nodes").toArray())
            if (node.toObject().value("id").toString() == kExitNode)
                return node.toObject().value("namespace").toString();
        return {};
    }

    // Counts the echo requests that reach the node from `source` as it is, untranslated.
    static void countArrivalsAt(const QString& node, const QString& source)
    {
        // Dropping the table first resets the counter on each call; the error when the table does
        // not exist yet is ignored.
        test::inNamespace(node, {"nft", "delete table ip velmora_seen"});
        const Run added = test::inNamespace(
            node, {"nft", "add table ip velmora_seen; add chain ip velmora_seen in { type filter hook prerouting priority -300; }; "
                          "add rule ip velmora_seen in ip saddr " + source + " icmp type echo-request counter"});
        QVERIFY2(added.exitCode == 0, qPrintable(added.output));
    }

    static int arrivalsAt(const QString& node)
    {
        const Run listed = test::inNamespace(node, {"nft", "list table ip velmora_seen"});
        const QRegularExpressionMatch counted = QRegularExpression("counter packets (\\d+)").match(listed.output);
        // Returns -1 when no counter line is found, so the `> 0` check fails then too.
        return counted.hasMatch() ? counted.captured(1).toInt() : -1;
    }

    test::TempDataDir m_data;
    QTemporaryDir m_run;
    test::DevServerFixture m_backend;
    QString m_token;
    std::unique_ptr<test::FakeDnsUpstream> m_upstream;
    std::unique_ptr<ConnectionController> m_connection;
    QString m_forwardingBefore;
    QStringList m_log;
};

namespace {

// Inside the console's namespace: one DNS query, then a look at the tunnel's allowed
// addresses before anything else runs.
int consoleQuery(const QStringList& arguments)
{
    // Asks the DNS server given in the first argument, on port 53, for the second argument's name,
    // with a 3 s relay limit inside a 6 s task limit.
    const auto answer = test::runTask(relayToUpstream(dns::buildQuery(0x5252, arguments.value(1)),
                                                      QHostAddress(arguments.value(0)), 53, 3s), 6s);
    // Both a failed task and an empty reply count as no answer.
    if (!answer || !*answer) {
        std::puts("no answer");
        return 1;
    }
    const QStringList addresses = dns::readAnswerAddresses(**answer);
    std::printf("answer=%s\n", qPrintable(addresses.join(',')));
    // The log is discarded and the route callback always reports success, so the client only reads
    // the tunnel's state.
    UapiClient channel(arguments.value(2), arguments.value(3), [](const QString&) {},
                       [](QString) -> QCoro::Task<TunnelRouteOutcome> { co_return TunnelRouteOutcome{true, {}}; });
    // "get=1" followed by a blank line asks the tunnel for its current configuration, including
    // its `allowed_ip` lines.
    const auto listing = test::runTask(channel.exchange("get=1\n\n"));
    // `opened` starts false when there is no answer at all.
    bool opened = listing && listing->reply && !addresses.isEmpty();
    for (const QString& address : addresses) {
        // Keeps the first three octets and appends ".0/24", the wider route an answer may open;
        // either that or the exact /32 must be listed for every answer.
        const QString wide = address.section('.', 0, 2) + QStringLiteral(".0/24");
        opened = opened
            && (listing->reply->contains("allowed_ip=" + address + "/32\n") || listing->reply->contains("allowed_ip=" + wide + '\n'));
    }
    std::printf("opened-before-reading=%s\n", opened ? "yes" : "no");
    std::fflush(stdout);
    return 0;
}

// A client that connects, shares the tunnel directly on the cable and waits to be killed.
int directAndWait(const QStringList& arguments)
{
    ConnectionSetup setup;
    setup.engine.executablePath = qEnvironmentVariable("VELMORA_BINARY_DIR") + "/src/velmora";
    setup.engine.engineDirectory = qEnvironmentVariable("VELMORA_BINARY_DIR") + "/src";
    // The arguments are the token and the backend URL, in the order the parent passes them.
    auto connection = makeConnectionController(arguments.value(0), arguments.value(1), {}, setup);
    if (!test::runTask(connection->connect(CancelToken::make(), kGame, kExitNode, std::nullopt), 30s)) {
        std::puts("not connected");
        return 1;
    }
    // No log sink: the parent reads only the one status line printed below.
    ConsoleSharing sharing(SharingComponents::forSystem(), {}, SharingStateFile::instance(),
                           ConsoleRouteJournal::instance(), ConsoleDetector::instance(), SharingValues::instance(),
                           WindowActivity::instance());
    sharing.setInputs(consoleSharingInputs(connection.get()));
    sharing.open();
    test::waitUntil([&] { return !sharing.refreshing(); });
    sharing.selectAdapterByName(kAdapter);
    sharing.setPreferDirect(true);
    test::runVoidTask(sharing.toggle(), 30s);
    // The parent waits for "shared" and then requires "shared direct".
    std::printf("%s\n", SharingValues::instance().currentDirect() ? "shared direct" : qPrintable("shared otherwise: " + sharing.noticeText()));
    std::fflush(stdout);
    // Runs without end so the client keeps sharing until the parent kills it.
    QEventLoop().exec();
    return 0;
}

}

int main(int argc, char* argv[])
{
    // The helper modes are dispatched before the root check and the namespace entry;
    // `--console-query` already runs inside the console's namespace.
    if (argc > 1 && QByteArray(argv[1]) == "--console-query") {
        QCoreApplication app(argc, argv);
        return consoleQuery(app.arguments().mid(2));
    }
    if (argc > 1 && QByteArray(argv[1]) == "--direct-and-wait") {
        QCoreApplication app(argc, argv);
        return directAndWait(app.arguments().mid(2));
    }
    if (::geteuid() != 0) {
        std::puts("skipped: this test needs root for its network namespaces");
        // The skip code tells the test runner this was a skip, not a failure.
        return velmora::test::NetworkNamespace::kSkipCode;
    }
    // The test's own network namespace, entered before any Qt setup; if entering it fails, the run
    // exits with 1.
    velmora::test::NetworkNamespace space;
    if (!space.entered())
        return 1;
    QCoreApplication app(argc, argv);
    DirectSharingE2eTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "direct_sharing_e2e_test.moc"
