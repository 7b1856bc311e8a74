// On Linux no Windows program is ever started: a whole connect, live routing of a game's
// name, a disconnect and a console sharing cycle, with the real parts of a connection and of
// sharing running every command through a recording runner, start only Linux's own tools.
#include "connection/connection_factory.h"
#include "latency/cancel_token.h"
#include "platform/linux/linux_system_resolver.h"
#include "routing/dns_message.h"
#include "routing/upstream_relay.h"
#include "sharing/sharing_components.h"
#include "support/connection_rig.h"
#include "support/coro_test.h"
#include "support/dns_test_messages.h"
#include "support/fake_dns_upstream.h"
#include "support/fake_runner.h"
#include "support/stand_in_control_server.h"
#include "support/temp_data_dir.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

// Compared by exact equality with each recorded call's program name, so only these six spellings
// count as Windows programs.
const QStringList kWindowsPrograms{"powershell", "netsh", "ipconfig", "route", "arp", "whoami"};
// 64 hex characters from 32 bytes of 0x11; the lease's base64 key is built from the same 32 bytes,
// so the key the control channel reports matches the lease.
const QByteArray kServerKeyHex = QByteArray(32, '\x11').toHex();

// Each call becomes its describe() text, so the checks below can match a whole command line,
// arguments included, with contains().
QStringList programsRun(const test::FakeRunner& runner)
{
    QStringList programs;
    for (const CommandRequest& call : runner.calls())
        programs << call.describe();
    return programs;
}

}

class SystemProgramsLinuxTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Two rows: one where systemd-resolved is reported as not running and the resolver file is
    // used, one where it is reported as running.
    void aWholeCycleStartsNoWindowsProgram_data()
    {
        QTest::addColumn<bool>("resolved");
        QTest::newRow("resolver file") << false;
        QTest::newRow("systemd-resolved") << true;
    }
    void aWholeCycleStartsNoWindowsProgram()
    {
        QFETCH(bool, resolved);
        test::TempDataDir data;
        QTemporaryDir run;
        // The run directory is a temporary one and is unset again at the end, so later tests do
        // not inherit it.
        qputenv("VELMORA_RUN_DIR", run.path().toUtf8());
        test::FakeRunner runner;
        runner.on("ip", "route\nshow\ndefault", CommandResult{0, R"([{"dst":"default","gateway":"192.0.2.1","dev":"eth0","flags":[]}])"});
        runner.on("ip", "link\nshow$", CommandResult{0, R"([{"ifindex":2,"ifname":"eth0","flags":["UP","LOWER_UP"],"link_type":"ether"}])"});
        runner.on("ip", "route\nget", CommandResult{0, R"([{"dst":"203.0.113.9","gateway":"192.0.2.1","dev":"eth0"}])"});
        runner.on("ip", ".", CommandResult{0, "[]"});
        runner.on("resolvectl", ".", CommandResult{0, ""});
        // Programs with no rule succeed with empty output, so sharing and resolver commands run
        // without a real system behind them.
        runner.setFallback(CommandResult{0, ""});

        // The lease's name server, and the engine's control channel that takes every address.
        test::FakeDnsUpstream upstream(
            [](const QByteArray& query) -> std::optional<QByteArray> { return test::dnsAnswer(query, {test::aRecord("34.1.2.3")}); });
        test::StandInControlServer channel;
        channel.setScript([](const QByteArray& request) {
            test::StandInControlServer::Answer answer;
            answer.chunks = {request.startsWith("get=1") ? "public_key=" + kServerKeyHex + "\nallowed_ip=198.51.100.0/28\nerrno=0\n\n"
                                                         : QByteArray("errno=0\n\n")};
            return answer;
        });
        channel.listen();

        auto backend = std::make_shared<test::FakeTunnelBackend>();
        backend->shapeLease = [](TunnelLease& lease) {
            lease.domains = {QStringLiteral("*.game.test")};
            lease.dns = QStringLiteral("127.0.0.1");
            lease.address = QStringLiteral("127.0.0.2/8"); // an address this machine has, as the tunnel's would be
            lease.serverPublicKey = QString::fromLatin1(QByteArray(32, '\x11').toBase64());
        };
        // The resolver file starts with one known line and is compared byte for byte after the
        // disconnect.
        QFile resolverFile(data.file("resolv.conf"));
        QVERIFY(resolverFile.open(QIODevice::WriteOnly));
        resolverFile.write("nameserver 192.0.2.53\n");
        resolverFile.close();

        ConnectionSetup setup;
        setup.runner = runner.runner();
        // A free UDP port keeps the local name server off port 53, and the query below is sent to
        // this port.
        setup.nameServer.listenPort = test::freeUdpPort();
        setup.nameServer.upstreamPort = upstream.port();
        setup.channel.channelPath = channel.path();
        SystemResolver::Places places;
        places.resolverFile = data.file("resolv.conf");
        // The data row decides whether systemd-resolved counts as running; only then is resolvectl
        // revert expected.
        places.resolvedRuns = [resolved] { return resolved; };
        setup.resolver = std::make_shared<LinuxSystemResolver>(runner.runner(), places);
        setup.reconnectAllowed = [] { return false; };
        setup.resumeWatch = std::make_shared<platform::ResumeWatch>();
        setup.routeWatch = std::make_shared<platform::RouteChangeWatch>();
        ConnectionParts parts = makeConnectionParts(backend, setup);
        // The engine's own work stands aside; everything around it is the real thing.
        parts.bringUp = [](QString, QString) -> QCoro::Task<> { co_return; };
        parts.tunnelAlive = [](QString) -> QCoro::Task<bool> { co_return true; };
        parts.pingGateway = [](QString, QString) -> QCoro::Task<std::optional<int>> { co_return 21; };
        parts.probeTarget = [](PingTarget, QString, std::shared_ptr<UdpPinger>) -> QCoro::Task<std::optional<int>> {
            co_return 30;
        };
        ConnectionLog log(data.file("tunnel.log"));
        // The log is a file in the test's data directory, so its lines can be read back at the
        // end.
        parts.openLog = [&log]() -> QCoro::Task<ConnectionLog*> { co_return &log; };
        ConnectionController controller(std::move(parts), test::ConnectionRig::quickTiming(), {});

        QVERIFY(test::runTask(controller.connect(CancelToken::make(), "game", "node", std::nullopt), 10s));
        const auto answer = test::runTask(relayToUpstream(dns::buildQuery(0x5151, "lobby.game.test"),
                                                          QHostAddress(QStringLiteral("127.0.0.1")),
                                                          setup.nameServer.listenPort, 3s),
                                          6s);
        QVERIFY(answer && *answer);
        // Waited for rather than checked at once, because the route command may be recorded after
        // the answer arrives.
        QVERIFY(test::waitUntil([&] {
            return programsRun(runner).contains("ip -4 route add 34.1.2.3/32 dev velmora proto 118");
        }, 3s));
        QVERIFY(test::runVoidTask(controller.disconnect(), 10s));

        // Sharing is built on the same recording runner, so its commands join the list that is
        // checked for Windows programs.
        const SharingComponents sharing = SharingComponents::forSystem(runner.runner());
        // Whatever a sharing call throws on the empty replies is dropped, because only which
        // programs it starts is checked, not whether it succeeds.
        const auto quietly = [](auto task) -> QCoro::Task<> {
            try {
                co_await std::move(task);
            } catch (...) {
            }
        };
        const ConsoleAllocation allocation{QStringLiteral("10.70.0.9"), 16, QStringLiteral("10.70.0.1"),
                                           QStringLiteral("10.70.0.1")};
        auto ics = sharing.ics({});
        auto direct = sharing.direct({});
        auto winNat = sharing.winNat({});
        auto hotspot = sharing.hotspot({});
        // Each sharing path, setup, health check and teardown, is driven on eth9 so that every
        // command it would start gets recorded.
        QVERIFY(test::runVoidTask(quietly(ics->listAdapters())));
        QVERIFY(test::runVoidTask(quietly(ics->startCableIcs(QStringLiteral("eth9")))));
        QVERIFY(test::runVoidTask(quietly(ics->stopCableIcs(QStringLiteral("eth9")))));
        QVERIFY(test::runVoidTask(quietly(direct->setUp(QStringLiteral("eth9"), allocation))));
        QVERIFY(test::runVoidTask(quietly(direct->checkHealth(QStringLiteral("eth9")))));
        QVERIFY(test::runVoidTask(quietly(direct->tearDown(QStringLiteral("eth9"), std::nullopt))));
        QVERIFY(test::runVoidTask(quietly(winNat->setUp(QStringLiteral("eth9")))));
        QVERIFY(test::runVoidTask(quietly(winNat->checkHealth(QStringLiteral("eth9")))));
        QVERIFY(test::runVoidTask(quietly(winNat->tearDown(QStringLiteral("eth9"), std::nullopt))));
        QVERIFY(test::runVoidTask(quietly(hotspot->hotspotState())));
        QVERIFY(test::runVoidTask(quietly(sharing.neighbours(QStringLiteral("10.70.0.1")))));

        const QStringList ran = programsRun(runner);
        qInfo("%lld commands run", qlonglong(ran.size()));
        // The prefix from the control channel's get=1 reply became a route into velmora.
        QVERIFY(ran.contains("ip -4 route add 198.51.100.0/28 dev velmora proto 118"));
        // Disconnect removes the connection's routes by their proto 118 tag.
        QVERIFY(ran.contains("ip -4 route flush proto 118"));
        // Every recorded call is checked, and a failure names the offending command line.
        for (const CommandRequest& call : runner.calls())
            QVERIFY2(!kWindowsPrograms.contains(call.program), qPrintable(call.describe()));
        if (resolved) {
            QVERIFY(ran.contains("resolvectl revert velmora"));
        }
        QFile after(data.file("resolv.conf"));
        QVERIFY(after.open(QIODevice::ReadOnly));
        // The resolver file is back to its one original line in both rows.
        QCOMPARE(after.readAll(), QByteArray("nameserver 192.0.2.53\n"));
        // Nothing really failed, so the connection log says nothing failed.
        for (const QString& line : QString::fromUtf8([&] {
                 QFile file(data.file("tunnel.log"));
                 return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
             }()).split('\n')) {
            QVERIFY2(!line.contains(QString::fromUtf8("نشد")) && !line.contains(QString::fromUtf8("نرفت"))
                         && !line.contains(QString::fromUtf8("نیامد")) && !line.contains("execvp"),
                     qPrintable(line));
        }
        // Unset here so later tests do not see this test's run directory.
        qunsetenv("VELMORA_RUN_DIR");
    }
};

QTEST_GUILESS_MAIN(SystemProgramsLinuxTest)
#include "system_programs_linux_test.moc"
