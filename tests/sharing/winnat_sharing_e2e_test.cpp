// WinNAT sharing end to end, as root: a "console" network namespace joined to the client's
// by a veth pair. The client connects a game through the development backend and engine and
// shares the tunnel on the veth with WinNAT preferred; the console, set up by hand with the
// values the screen shows, pings the tunnel's gateway; the watch (with a short period) finds
// the console's flow in the kernel's connection tracking and calls the sharing verified. A
// leak made by the test before any verification makes the watch fall back to the plain
// method with the console's values unchanged. Stopping, and the next start after a killed
// client, leave nothing behind.
#include "app/window_activity.h"
#include "latency/cancel_token.h"
#include "connection/connection_factory.h"
#include "connection/console_sharing_inputs.h"
#include "sharing/console_detector.h"
#include "sharing/console_route_journal.h"
#include "sharing/console_sharing.h"
#include "sharing/sharing_cleanup.h"
#include "sharing/sharing_state_file.h"
#include "sharing/sharing_values.h"
#include "sharing/winnat_watch.h"
#include "support/coro_test.h"
#include "support/dev_seed.h"
#include "support/dev_server_fixture.h"
#include "support/fake_dns_upstream.h"
#include "support/network_namespace.h"
#include "support/program_run.h"
#include "support/temp_data_dir.h"

#include <QProcess>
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
const QString kAdapter = QStringLiteral("console0");
// The address the test's own NAT gives the console's traffic: not the tunnel's.
const QString kLeakSource = QStringLiteral("10.99.0.9");
const QString kFallBackNotice =
    QStringLiteral("WinNAT روی این سیستم درست کار نکرد؛ همان روشِ معمولی بهکار رفت. روی کنسول چیزی را عوض نکن.");

QString console()
{
    return QStringLiteral("velmora-winnat-console-%1").arg(QCoreApplication::applicationPid());
}

// A command inside the console's namespace.
Run inConsole(QStringList arguments, int limitMs = 15000)
{
    return test::inNamespace(console(), std::move(arguments), limitMs);
}

QString sysctl(const QString& key)
{
    return run(QStringLiteral("sysctl"), {"-n", key}).output.trimmed();
}

bool tableExists(const QString& table)
{
    return run(QStringLiteral("nft"), {"list", "table", "ip", table}).exitCode == 0;
}

QString adapterText()
{
    return run(QStringLiteral("ip"), {"-4", "addr", "show", "dev", kAdapter}).output;
}

QString linkText()
{
    return run(QStringLiteral("ip"), {"link", "show", "dev", kAdapter}).output;
}

bool consoleFlowsTracked()
{
    QFile file(QStringLiteral("/proc/net/nf_conntrack"));
    return file.open(QIODevice::ReadOnly) && QString::fromUtf8(file.readAll()).contains("src=192.168.137.");
}

// The console set up by hand with the shown values.
void configureConsole(const ConsoleSettings& shown)
{
    inConsole({"ip", "addr", "flush", "dev", "eth0"});
    QCOMPARE(inConsole({"ip", "link", "set", "dev", "eth0", "mtu", QString::number(shown.mtu)}).exitCode, 0);
    QCOMPARE(inConsole({"ip", "addr", "add", shown.address + '/' + QString::number(test::prefixLength(shown.mask)), "dev", "eth0"}).exitCode, 0);
    QCOMPARE(inConsole({"ip", "route", "add", "default", "via", shown.gateway}).exitCode, 0);
}

int shareAndWait();

}

class WinNatSharingE2eTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        qputenv("VELMORA_RUN_DIR", m_run.path().toUtf8());
        QCOMPARE(run("nft", {"list", "tables"}).exitCode, 0);
        run("ip", {"netns", "del", console()});
        QCOMPARE(run("ip", {"netns", "add", console()}).exitCode, 0);
        QCOMPARE(run("ip", {"link", "add", kAdapter, "type", "veth", "peer", "name", "eth0", "netns", console()}).exitCode, 0);
        QCOMPARE(inConsole({"ip", "link", "set", "dev", "lo", "up"}).exitCode, 0);
        QCOMPARE(inConsole({"ip", "link", "set", "dev", "eth0", "up"}).exitCode, 0);
        QCOMPARE(run("ip", {"link", "set", "dev", kAdapter, "up"}).exitCode, 0);
        m_forwardingBefore = sysctl("net.ipv4.ip_forward");
        m_adapterForwardingBefore = sysctl("net/ipv4/conf/" + kAdapter + "/forwarding");
        // Flows of one test must not outlive it by much: pings are forgotten after 2 s here.
        run("sysctl", {"-w", "net.netfilter.nf_conntrack_icmp_timeout=2"});
        WinNatWatch::instance().setPeriod(400ms);

        QVERIFY2(m_backend.start(), qPrintable(m_backend.error()));
        m_token = m_backend.login(QStringLiteral("9121234567"));
        QVERIFY(!m_token.isEmpty());
        m_upstream = test::seed::startLeaseNameServer();
        QVERIFY(m_upstream->isListening());
        ConnectionSetup setup;
        setup.engine.executablePath = qEnvironmentVariable("VELMORA_BINARY_DIR") + "/src/velmora";
        setup.engine.engineDirectory = qEnvironmentVariable("VELMORA_BINARY_DIR") + "/src";
        m_connection = makeConnectionController(m_token, m_backend.baseUrl(), {}, setup);
        m_config = test::runTask(m_connection->connect(CancelToken::make(), kGame, kExitNode, std::nullopt), 30s);
        QVERIFY(m_config);
    }

    void cleanupTestCase()
    {
        run("nft", {"delete", "table", "ip", "velmora_test_leak"});
        if (m_connection)
            test::runVoidTask(m_connection->disconnect(), 20s);
        run("ip", {"netns", "del", console()});
    }

    void winNatIsPreferredAndVerifiedFromTheConnectionTracking()
    {
        SharingValues& values = SharingValues::instance();
        auto sharing = openSharing();
        sharing->setPreferWinNat(true);
        QVERIFY(test::runVoidTask(sharing->toggle(), 20s));
        QVERIFY2(!sharing->error(), qPrintable(sharing->errorText() + '\n' + m_log.join('\n')));
        QVERIFY2(!sharing->notice(), qPrintable(sharing->noticeText() + '\n' + m_log.join('\n')));
        QVERIFY(values.currentWinNat());
        QVERIFY(values.currentSharing() && values.currentSharing()->winnat);
        QVERIFY(tableExists("velmora_winnat"));
        QVERIFY(!tableExists("velmora_share"));
        QCOMPARE(SharingStateFile::instance().load().value("winnatActive"), QJsonValue(true));
        const ConsoleSettings shown = *sharing->settings();
        QCOMPARE(shown.address, QStringLiteral("192.168.137.10"));
        QCOMPARE(shown.gateway, QStringLiteral("192.168.137.1"));
        QVERIFY(!values.currentWinNat()->verified);

        // The console reaches the tunnel's gateway through the NAT.
        configureConsole(shown);
        const Run ping = inConsole({"ping", "-n", "-c", "3", "-W", "3", m_config->lease.gateway}, 20000);
        qInfo("%s", qPrintable(ping.output));
        QCOMPARE(ping.exitCode, 0);

        // The watch finds the flow, translated to the tunnel's address.
        QVERIFY(test::waitUntil([&] { return values.currentWinNat() && values.currentWinNat()->verified; }, 5s));
        QVERIFY(values.currentSharing()->winnat);

        // The NAT removed by hand is set up again at the next check; the session keeps the
        // adapter's settings from before the first set-up.
        const InterfaceSnapshot first = values.currentWinNat()->snapshot;
        QCOMPARE(run("nft", {"delete", "table", "ip", "velmora_winnat"}).exitCode, 0);
        QVERIFY(test::waitUntil([] { return tableExists("velmora_winnat"); }, 5s));
        QCOMPARE(values.currentWinNat()->snapshot, first);
        // The table shows before its rules are all in; a ping in between goes out untranslated.
        QVERIFY(test::waitUntil([&] { return inConsole({"ping", "-n", "-c", "1", "-W", "2", m_config->lease.gateway}, 5000).exitCode == 0; },
                                15s));

        // Stopping leaves nothing behind.
        QVERIFY(test::runVoidTask(sharing->toggle(), 20s));
        QVERIFY(!sharing->running());
        QVERIFY(!values.currentWinNat());
        QVERIFY(!values.currentSharing());
        QVERIFY(!WinNatWatch::instance().running());
        checkNothingLeft();
        sharing->close();
    }

    void aLeakBeforeVerificationFallsBackToThePlainMethod()
    {
        // The last test's pings must be gone from the tracking first.
        QVERIFY(test::waitUntil([] { return !consoleFlowsTracked(); }, 40s));
        // Our own NAT, ahead of the sharing's: the console's traffic to a destination in the
        // tunnel leaves with an address that is not the tunnel's.
        // A destination inside the tunnel's network that is not its gateway.
        const QString target = m_config->lease.gateway.section('.', 0, 2) + QStringLiteral(".250");
        QVERIFY2(run("ip", {"-j", "route", "get", target}).output.contains("\"dev\":\"velmora\""), qPrintable(run("ip", {"route"}).output));
        QCOMPARE(run("nft", {"add", "table", "ip", "velmora_test_leak"}).exitCode, 0);
        QCOMPARE(run("nft", {"add", "chain", "ip", "velmora_test_leak", "postrouting", "{", "type", "nat", "hook", "postrouting",
                             "priority", "-110", ";", "}"}).exitCode, 0);
        QCOMPARE(run("nft", {"add", "rule", "ip", "velmora_test_leak", "postrouting", "ip", "daddr", target, "snat", "to",
                             kLeakSource}).exitCode, 0);

        SharingValues& values = SharingValues::instance();
        auto sharing = openSharing();
        sharing->setPreferWinNat(true);
        QVERIFY(test::runVoidTask(sharing->toggle(), 20s));
        QVERIFY(values.currentWinNat());
        const ConsoleSettings shown = *sharing->settings();
        configureConsole(shown);
        inConsole({"ping", "-n", "-c", "1", "-W", "1", target}, 5000);

        QVERIFY2(test::waitUntil([&] { return !values.currentWinNat(); }, 5s), qPrintable(m_log.join('\n')));
        QVERIFY(test::waitUntil([&] { return sharing->noticeText() == kFallBackNotice; }));
        QVERIFY(test::waitUntil([&] { return !sharing->dnsStarting() && !sharing->busy(); }));
        QVERIFY(values.currentSharing() && values.currentSharing()->isPlain());
        QCOMPARE(values.currentSharing()->adapter, std::optional(kAdapter));
        QVERIFY(sharing->settings());
        QCOMPARE(sharing->settings()->address, shown.address);
        QCOMPARE(sharing->settings()->gateway, shown.gateway);
        QCOMPARE(sharing->settings()->mask, shown.mask);
        QCOMPARE(sharing->settings()->dns, shown.dns);
        QVERIFY(tableExists("velmora_share"));
        QVERIFY(!tableExists("velmora_winnat"));
        QCOMPARE(SharingStateFile::instance().load().value("winnatActive"), QJsonValue(false));

        // The console, untouched, still reaches the gateway.
        QCOMPARE(run("nft", {"delete", "table", "ip", "velmora_test_leak"}).exitCode, 0);
        const Run ping = inConsole({"ping", "-n", "-c", "2", "-W", "3", m_config->lease.gateway}, 20000);
        qInfo("%s", qPrintable(ping.output));
        QCOMPARE(ping.exitCode, 0);

        QVERIFY(test::runVoidTask(sharing->toggle(), 20s));
        QVERIFY(!sharing->running());
        QVERIFY(!tableExists("velmora_share"));
        checkNothingLeft();
        sharing->close();
    }

    void aKilledClientsWinNatGoesAtTheNextStart()
    {
        QProcess client;
        client.setProcessChannelMode(QProcess::MergedChannels);
        client.start(QCoreApplication::applicationFilePath(), {"--share-winnat-and-wait"});
        QVERIFY(client.waitForStarted());
        QByteArray said;
        QVERIFY(test::waitUntil([&] { said += client.readAll(); return said.contains("shared\n") || said.contains("failed\n"); }, 20s));
        QVERIFY2(said.contains("shared\n"), said.constData());
        QVERIFY(tableExists("velmora_winnat"));
        QVERIFY(adapterText().contains("192.168.137.1/24"));
        QCOMPARE(SharingStateFile::instance().load().value("winnatActive"), QJsonValue(true));
        ::kill(client.processId(), SIGKILL);
        QVERIFY(client.waitForFinished(5000));

        // Started again: the start-up steps in their order.
        SharingCleanup cleanup(SharingComponents::forSystem(), SharingStateFile::instance(), SharingValues::instance());
        QVERIFY(test::runVoidTask(cleanup.cleanUpLeftoverIcs(), 20s));
        QVERIFY(test::runVoidTask(cleanup.undoWinNatLeftover(), 20s));
        checkNothingLeft();
    }

private:
    std::unique_ptr<ConsoleSharing> openSharing()
    {
        auto sharing = std::make_unique<ConsoleSharing>(SharingComponents::forSystem(), [this](const QString& line) { m_log << line; },
                                                        SharingStateFile::instance(), ConsoleRouteJournal::instance(),
                                                        ConsoleDetector::instance(), SharingValues::instance(),
                                                        WindowActivity::instance());
        sharing->setInputs(consoleSharingInputs(m_connection.get()));
        sharing->open();
        [&] { QVERIFY(test::waitUntil([&] { return !sharing->refreshing(); })); }();
        sharing->selectAdapterByName(kAdapter);
        return sharing;
    }

    void checkNothingLeft()
    {
        QVERIFY(!tableExists("velmora_winnat"));
        QVERIFY2(!adapterText().contains("192.168.137."), qPrintable(adapterText()));
        QVERIFY(linkText().contains("mtu 1500"));
        QCOMPARE(sysctl("net.ipv4.ip_forward"), m_forwardingBefore);
        QCOMPARE(sysctl("net/ipv4/conf/" + kAdapter + "/forwarding"), m_adapterForwardingBefore);
        QCOMPARE(SharingStateFile::instance().load().value("winnatActive"), QJsonValue(false));
    }

    test::TempDataDir m_data;
    QTemporaryDir m_run;
    test::DevServerFixture m_backend;
    QString m_token;
    std::unique_ptr<test::FakeDnsUpstream> m_upstream;
    std::unique_ptr<ConnectionController> m_connection;
    std::optional<TunnelConfig> m_config;
    QString m_forwardingBefore;
    QString m_adapterForwardingBefore;
    QStringList m_log;
};

namespace {

// A client that shares the tunnel on the cable with WinNAT and then waits to be killed.
int shareAndWait()
{
    ConsoleSharing sharing(SharingComponents::forSystem(), {}, SharingStateFile::instance(),
                           ConsoleRouteJournal::instance(), ConsoleDetector::instance(), SharingValues::instance(),
                           WindowActivity::instance());
    SharingInputs inputs;
    inputs.connected = true;
    sharing.setInputs(inputs);
    sharing.open();
    test::waitUntil([&] { return !sharing.refreshing(); });
    sharing.selectAdapterByName(kAdapter);
    sharing.setPreferWinNat(true);
    test::runVoidTask(sharing.toggle(), 20s);
    std::puts(SharingValues::instance().currentWinNat() ? "shared" : "failed");
    std::fflush(stdout);
    QEventLoop().exec();
    return 0;
}

}

int main(int argc, char* argv[])
{
    if (argc > 1 && QByteArray(argv[1]) == "--share-winnat-and-wait") {
        QCoreApplication app(argc, argv);
        return shareAndWait();
    }
    if (::geteuid() != 0) {
        std::puts("skipped: this test needs root for its network namespaces");
        return velmora::test::NetworkNamespace::kSkipCode;
    }
    velmora::test::NetworkNamespace space;
    if (!space.entered())
        return 1;
    QCoreApplication app(argc, argv);
    WinNatSharingE2eTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "winnat_sharing_e2e_test.moc"
