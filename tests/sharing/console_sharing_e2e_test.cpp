// Cable sharing end to end, as root: a "console" network namespace joined to the client's by
// a veth pair whose console end has a PlayStation's hardware address. The client connects a
// game through the development backend and engine and shares the tunnel on the veth; the
// console, set up by hand with exactly the values the screen shows, pings the tunnel's
// gateway and resolves a game name through the shown DNS address. Stopping, and the next
// start after a killed client, leave nothing behind.
#include "api/tunnel_api.h"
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
// A name only the console asks for, with an address nothing else opens.
const QString kConsoleName = QStringLiteral("auth.np.console-check.example");
// The address the console's name resolves to. The test checks that the tunnel opens its /24 only
// after the console asks for it.
const QString kConsoleAddress = QStringLiteral("34.7.7.77");
// A console's answers open their whole /24 in the tunnel.
const QString kConsoleRoute = QStringLiteral("34.7.7.0/24");
// The client-side end of the veth pair, which is the adapter the sharing is started on.
const QString kAdapter = QStringLiteral("console0");
// The console end carries this hardware address so that the detector can label the device.
const QString kPlayStationMac = QStringLiteral("a8:e3:ee:12:34:56");

QString console()
{
    // The process id in the name keeps parallel runs from sharing one namespace.
    return QStringLiteral("velmora-console-%1").arg(QCoreApplication::applicationPid());
}

// A command inside the console's namespace.
Run inConsole(QStringList arguments, int limitMs = 15000)
{
    // Runs the command through the namespace helper. limitMs bounds how long it may take, 15
    // seconds by default.
    return test::inNamespace(console(), std::move(arguments), limitMs);
}

QString forwarding()
{
    // Reads the global IPv4 forwarding switch, which sharing must leave as it found it.
    return run(QStringLiteral("sysctl"), {"-n", "net.ipv4.ip_forward"}).output.trimmed();
}

bool shareTableExists()
{
    // nft exits with status 0 only when the share table is present.
    return run(QStringLiteral("nft"), {"list", "table", "ip", "velmora_share"}).exitCode == 0;
}

QString adapterText()
{
    return run(QStringLiteral("ip"), {"-4", "addr", "show", "dev", kAdapter}).output;
}

// Link details, used to confirm that the adapter's MTU is back at 1500 after sharing.
QString linkText()
{
    return run(QStringLiteral("ip"), {"link", "show", "dev", kAdapter}).output;
}

// The helper modes run in their own processes.
int consoleQuery(const QStringList& arguments);
int shareAndWait();

}

class ConsoleSharingE2eTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Points the run directory at a temporary folder, so the client's files for this run stay
        // out of the system's.
        qputenv("VELMORA_RUN_DIR", m_run.path().toUtf8());
        QCOMPARE(run("nft", {"list", "tables"}).exitCode, 0); // nftables is installed
        // The console's namespace and the cable.
        run("ip", {"netns", "del", console()});
        QCOMPARE(run("ip", {"netns", "add", console()}).exitCode, 0);
        // Creates the veth pair and places its peer, named eth0, straight into the console's
        // namespace.
        QCOMPARE(run("ip", {"link", "add", kAdapter, "type", "veth", "peer", "name", "eth0", "netns", console()}).exitCode, 0);
        QCOMPARE(inConsole({"ip", "link", "set", "dev", "eth0", "address", kPlayStationMac}).exitCode, 0);
        QCOMPARE(inConsole({"ip", "link", "set", "dev", "lo", "up"}).exitCode, 0);
        QCOMPARE(inConsole({"ip", "link", "set", "dev", "eth0", "up"}).exitCode, 0);
        QCOMPARE(run("ip", {"link", "set", "dev", kAdapter, "up"}).exitCode, 0);
        // Saved so the teardown checks can compare against the value from before any sharing.
        m_forwardingBefore = forwarding();

        QVERIFY2(m_backend.start(), qPrintable(m_backend.error()));
        m_token = m_backend.login(QStringLiteral("9121234567"));
        QVERIFY(!m_token.isEmpty());
        // The fake upstream answers the console's name with kConsoleAddress and every other name
        // with the game server's address.
        m_upstream = test::seed::startLeaseNameServer(
            [](const QString& name) { return name == kConsoleName ? kConsoleAddress : kGameServer; });
        QVERIFY(m_upstream->isListening());
        ConnectionSetup setup;
        // The engine is run from the build tree named by VELMORA_BINARY_DIR.
        setup.engine.executablePath = qEnvironmentVariable("VELMORA_BINARY_DIR") + "/src/velmora";
        setup.engine.engineDirectory = qEnvironmentVariable("VELMORA_BINARY_DIR") + "/src";
        m_connection = makeConnectionController(m_token, m_backend.baseUrl(), {}, setup);
    }

    void cleanupTestCase()
    {
        // Only when setup got far enough to build a connection; the namespace is removed either
        // way.
        if (m_connection)
            test::runVoidTask(m_connection->disconnect(), 20s);
        run("ip", {"netns", "del", console()});
    }

    void consoleReachesTheTunnelThroughTheSharing()
    {
        // Connects a real game through the backend before the sharing is created, so the sharing's
        // inputs show a live tunnel.
        const auto config = test::runTask(m_connection->connect(CancelToken::make(), kGame, kExitNode, std::nullopt), 30s);
        QVERIFY(config);

        SharingValues& values = SharingValues::instance();
        // Watches the neighbour table, and the two 300 ms arguments keep detection fast enough for
        // this test's waits.
        ConsoleDetector detector(SharingComponents::forSystem().neighbours, values, WindowActivity::instance(), 300ms, 300ms);
        detector.start();
        ConsoleSharing sharing(SharingComponents::forSystem(), [this](const QString& line) { m_log << line; },
                               SharingStateFile::instance(), ConsoleRouteJournal::instance(), detector, values,
                               WindowActivity::instance());
        // Derives the sharing inputs, including the tunnel's name server, from the live
        // connection.
        sharing.setInputs(consoleSharingInputs(m_connection.get()));
        QVERIFY(sharing.connected());
        sharing.open();
        // open starts an asynchronous refresh. The adapter list is only reliable once it ends.
        QVERIFY(test::waitUntil([&] { return !sharing.refreshing(); }));
        QCOMPARE(sharing.mode(), SharingMode::cable); // no hotspot here
        QVERIFY(!sharing.hotspotAvailable());
        sharing.selectAdapterByName(kAdapter);
        QCOMPARE(sharing.selectedAdapterName(), kAdapter);
        QVERIFY(sharing.selectedAdapterUp());

        // The first toggle starts sharing. Its error text and the collected log are printed
        // together if it fails.
        QVERIFY(test::runVoidTask(sharing.toggle(), 20s));
        QVERIFY2(!sharing.error(), qPrintable(sharing.errorText() + '\n' + m_log.join('\n')));
        QVERIFY(sharing.settings());
        const ConsoleSettings shown = *sharing.settings();
        QVERIFY2(sharing.consoleDns(), qPrintable(m_log.join('\n')));
        const QString dns = *sharing.consoleDns();
        qInfo("shown: %s/%s via %s, DNS %s, MTU %d", qPrintable(shown.address), qPrintable(shown.mask),
              qPrintable(shown.gateway), qPrintable(dns), shown.mtu);

        // The console is set up by hand with exactly these values.
        QCOMPARE(inConsole({"ip", "link", "set", "dev", "eth0", "mtu", QString::number(shown.mtu)}).exitCode, 0);
        // The console gets the shown address with the prefix length computed from the shown mask,
        // exactly as a person would type it in.
        QCOMPARE(inConsole({"ip", "addr", "add", shown.address + '/' + QString::number(test::prefixLength(shown.mask)), "dev", "eth0"}).exitCode, 0);
        QCOMPARE(inConsole({"ip", "route", "add", "default", "via", shown.gateway}).exitCode, 0);

        // It pings the tunnel's gateway through the sharing, with the node's delay.
        const Run ping = inConsole({"ping", "-n", "-c", "3", "-W", "3", config->lease.gateway}, 20000);
        qInfo("%s", qPrintable(ping.output));
        // A failed ping dumps the ruleset, forwarding settings, routes and links on both sides,
        // plus a ping from the client itself, before the comparison fails.
        if (ping.exitCode != 0) {
            for (const QStringList& command : {QStringList{"nft", "list", "ruleset"}, QStringList{"sysctl", "net.ipv4.ip_forward", "net.ipv4.conf.all.rp_filter", "net.ipv4.conf.velmora.rp_filter"},
                                               QStringList{"ip", "route"}, QStringList{"ip", "-s", "link"}, QStringList{"ip", "addr"}})
                qInfo("%s", qPrintable(run(command.first(), command.mid(1)).output));
            qInfo("%s", qPrintable(inConsole({"ip", "route"}).output + inConsole({"ip", "-s", "link"}).output));
            qInfo("%s", qPrintable(run("ping", {"-n", "-c", "1", "-W", "2", config->lease.gateway}).output));
        }
        QCOMPARE(ping.exitCode, 0);
        const QRegularExpression time(QStringLiteral("time=([0-9.]+) ms"));
        auto times = time.globalMatch(ping.output);
        int answers = 0;
        while (times.hasNext()) {
            const double ms = times.next().captured(1).toDouble();
            // Each reply must take at least the node's delay minus its jitter and less than the
            // delay plus 150 ms, which shows the packets crossed the tunnel.
            QVERIFY2(ms >= kNodeDelayMs - kNodeJitterMs && ms < kNodeDelayMs + 150, qPrintable(ping.output));
            ++answers;
        }
        QVERIFY(answers >= 1);

        // It resolves a name through the shown DNS address; the answer's address is in the
        // tunnel by the time the answer arrives, and not before the question.
        QVERIFY(!allowedAddresses(*config).contains("allowed_ip=" + kConsoleRoute + '\n'));
        // This same binary is run inside the namespace in its query mode. It takes the shown DNS
        // address, the name, the server key and the endpoint.
        const Run query = inConsole({QCoreApplication::applicationFilePath(), "--console-query", dns, kConsoleName,
                                     config->lease.serverPublicKey, config->lease.endpoint}, 15000);
        qInfo("%s", qPrintable(query.output));
        QCOMPARE(query.exitCode, 0);
        QVERIFY(query.output.contains("answer=" + kConsoleAddress + '\n'));
        QVERIFY(query.output.contains("opened-before-reading=yes\n"));
        // Once an answer has opened a route, its address is written to the route journal.
        QVERIFY(test::waitUntil([] { return ConsoleRouteJournal::instance().load().contains(kConsoleAddress); }));

        // The detector names the console.
        QVERIFY(test::waitUntil([&] { return detector.value().has_value(); }, 5s));
        QCOMPARE(detector.value()->address, shown.address);
        QCOMPARE(detector.label(), QStringLiteral("PlayStation"));
        QVERIFY(test::waitUntil([&] { return sharing.consoleDetected(); }));
        QCOMPARE(sharing.detectedLabel(), QStringLiteral("PlayStation"));

        // Stopping leaves no address, table or forwarding change behind.
        QVERIFY(test::runVoidTask(sharing.toggle(), 20s));
        QVERIFY(!sharing.running());
        QVERIFY(!shareTableExists());
        QCOMPARE(forwarding(), m_forwardingBefore);
        QVERIFY2(!adapterText().contains("192.168.137."), qPrintable(adapterText()));
        // Stopping must restore the adapter's MTU to 1500.
        QVERIFY(linkText().contains("mtu 1500"));
        QVERIFY(!values.currentSharing());
        QVERIFY(test::waitUntil([&] { return !detector.value(); }));
        sharing.close();
        // Clears the console's address so that a later test does not find it set.
        inConsole({"ip", "addr", "flush", "dev", "eth0"});
    }

    void leftoverOfAKilledClientGoesAtTheNextStart()
    {
        const auto config = test::runTask(m_connection->connect(CancelToken::make(), kGame, kExitNode, std::nullopt), 30s);
        QVERIFY(config);
        QProcess client;
        client.setProcessChannelMode(QProcess::MergedChannels);
        // A second process starts sharing and then waits. It prints "shared" once sharing runs.
        client.start(QCoreApplication::applicationFilePath(), {"--share-and-wait"});
        QVERIFY(client.waitForStarted());
        QByteArray said;
        // Output arrives in pieces, so it is collected until the marker appears.
        QVERIFY(test::waitUntil([&] { said += client.readAll(); return said.contains("shared\n"); }, 15s));
        QVERIFY2(said.startsWith("shared\n"), said.constData());
        QVERIFY(shareTableExists());
        QVERIFY(adapterText().contains("192.168.137.1/24"));
        // Forwarding on the cable's adapter and the tunnel only, never the global switch.
        QCOMPARE(run(QStringLiteral("sysctl"), {"-n", "net.ipv4.conf." + kAdapter + ".forwarding"}).output.trimmed(), QStringLiteral("1"));
        QCOMPARE(forwarding(), m_forwardingBefore);
        ::kill(client.processId(), SIGKILL);
        QVERIFY(client.waitForFinished(5000));

        // Started again with the tunnel gone.
        QVERIFY(test::runVoidTask(m_connection->disconnect(), 20s));
        // Runs as the next start of the client would, with the tunnel already down, and must
        // remove everything the killed client left behind.
        SharingCleanup cleanup(SharingComponents::forSystem(), SharingStateFile::instance(), SharingValues::instance());
        QVERIFY(test::runVoidTask(cleanup.cleanUpLeftoverIcs(), 20s));
        QVERIFY(!shareTableExists());
        QCOMPARE(forwarding(), m_forwardingBefore);
        QVERIFY2(!adapterText().contains("192.168.137."), qPrintable(adapterText()));
        QVERIFY(linkText().contains("mtu 1500"));
    }

private:
    static QString allowedAddresses(const TunnelConfig& config)
    {
        // The route callback reports success without doing anything, because the channel is only
        // used to read the device's state.
        UapiClient channel(config.lease.serverPublicKey, config.lease.endpoint, [](const QString&) {},
                           [](QString) -> QCoro::Task<TunnelRouteOutcome> { co_return TunnelRouteOutcome{true, {}}; });
        const auto listing = test::runTask(channel.exchange("get=1\n\n"));
        // Returns the "get=1" reply text with its allowed_ip lines, or an empty string when
        // nothing comes back.
        return listing && listing->reply ? *listing->reply : QString();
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

// Inside the console's namespace: one DNS query to the shown address, then a look at the
// tunnel's allowed addresses before anything else runs.
int consoleQuery(const QStringList& arguments)
{
    const QString server = arguments.value(0);
    const QString name = arguments.value(1);
    // Sends one query to the shown address on port 53. The relay gets 3 seconds and the whole task
    // 6 seconds.
    const auto answer = test::runTask(relayToUpstream(dns::buildQuery(0x5151, name), QHostAddress(server), 53, 3s), 6s);
    // Fails when either layer is empty: the task timed out, or the relay got no reply.
    if (!answer || !*answer) {
        std::puts("no answer");
        return 1;
    }
    const QStringList addresses = dns::readAnswerAddresses(**answer);
    std::printf("answer=%s\n", qPrintable(addresses.join(',')));
    UapiClient channel(arguments.value(2), arguments.value(3), [](const QString&) {},
                       [](QString) -> QCoro::Task<TunnelRouteOutcome> { co_return TunnelRouteOutcome{true, {}}; });
    // The tunnel is read straight after the answer arrives and before any other work, so the check
    // shows whether the route opened before the console read its answer.
    const auto listing = test::runTask(channel.exchange("get=1\n\n"));
    // Starts false when the listing failed or the answer held no address, so an empty answer
    // cannot count as opened.
    bool opened = listing && listing->reply && !addresses.isEmpty();
    for (const QString& address : addresses) {
        // The /24 made from an address's first three parts. For example, a.b.c.d becomes
        // a.b.c.0/24.
        const QString wide = address.section('.', 0, 2) + QStringLiteral(".0/24");
        // Each answered address must be in the tunnel, either as its own /32 or through its /24.
        opened = opened
            && (listing->reply->contains("allowed_ip=" + address + "/32\n") || listing->reply->contains("allowed_ip=" + wide + '\n'));
    }
    std::printf("opened-before-reading=%s\n", opened ? "yes" : "no");
    // stdout is a pipe here, so it is flushed for the parent to read the result before exit.
    std::fflush(stdout);
    return 0;
}

// A client that shares the tunnel on the cable and then waits to be killed.
int shareAndWait()
{
    // Uses the system-wide instances, so this process writes the same state file that the parent's
    // cleanup reads later.
    ConsoleSharing sharing(SharingComponents::forSystem(), {}, SharingStateFile::instance(),
                           ConsoleRouteJournal::instance(), ConsoleDetector::instance(), SharingValues::instance(),
                           WindowActivity::instance());
    SharingInputs inputs;
    // Only connected is set; no name server or allocation callbacks are given.
    inputs.connected = true;
    sharing.setInputs(inputs);
    sharing.open();
    test::waitUntil([&] { return !sharing.refreshing(); });
    sharing.selectAdapterByName(kAdapter);
    test::runVoidTask(sharing.toggle(), 20s);
    std::puts(sharing.running() ? "shared" : "failed");
    std::fflush(stdout);
    // Runs until killed, so the process never reaches its own teardown.
    QEventLoop().exec();
    return 0;
}

}

int main(int argc, char* argv[])
{
    // The helper modes are checked before the root check and the namespace entry, because they run
    // as child processes of the test.
    if (argc > 1 && QByteArray(argv[1]) == "--console-query") {
        QCoreApplication app(argc, argv);
        return consoleQuery(app.arguments().mid(2));
    }
    if (argc > 1 && QByteArray(argv[1]) == "--share-and-wait") {
        QCoreApplication app(argc, argv);
        return shareAndWait();
    }
    // Without root the run ends with the helper's skip code, not a failure.
    if (::geteuid() != 0) {
        std::puts("skipped: this test needs root for its network namespaces");
        return velmora::test::NetworkNamespace::kSkipCode;
    }
    // The whole test runs inside a namespace set up by this helper object. If it cannot be
    // entered, the run fails with 1.
    velmora::test::NetworkNamespace space;
    if (!space.entered())
        return 1;
    QCoreApplication app(argc, argv);
    ConsoleSharingE2eTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "console_sharing_e2e_test.moc"
