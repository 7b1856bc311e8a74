// A dead connection built again, end to end as root in a network namespace of the test's
// own, with the development backend and engine: the engine's host killed, the physical
// default route replaced, a wake from sleep, and the backend gone while it tries.
#include "latency/cancel_token.h"
#include "connection/connection_factory.h"
#include "platform/linux/linux_service_control.h"
#include "support/dev_seed.h"
#include "support/engine_host_probes.h"
#include "routing/dns_message.h"
#include "routing/upstream_relay.h"
#include "support/coro_test.h"
#include "support/dev_server_fixture.h"
#include "support/fake_dns_upstream.h"
#include "support/gateway_world.h"
#include "support/network_namespace.h"
#include "support/temp_data_dir.h"
#include "tunnel/connection_log.h"
#include "tunnel/tunnel_config_writer.h"
#include "tunnel/uapi_client.h"

#include <QElapsedTimer>
#include <QFile>
#include <QNetworkInterface>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>
#include <csignal>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

using namespace test::seed;
const QString kUnreachable = QStringLiteral("به سرور وصل نشدیم. اینترنتت را بررسی کن.");

using test::hostPid;

using test::port53Free;

bool ip(const QString& arguments)
{
    return QProcess::execute(QStringLiteral("ip"), arguments.split(QLatin1Char(' '))) == 0;
}

// What one controller tells about its rebuilding.
struct Events
{
    QStringList list;
    QList<qint64> attemptTimes;
    QElapsedTimer clock;

    void watch(ConnectionController& controller)
    {
        clock.start();
        controller.setOnReconnecting([this](int attempt, int attempts) {
            list << QStringLiteral("reconnecting %1/%2").arg(attempt).arg(attempts);
            if (attempt > 0)
                attemptTimes << clock.elapsed();
        });
        controller.setOnReconnected([this] { list << QStringLiteral("reconnected"); });
        controller.setOnLost([this](const QString& message) { list << QStringLiteral("lost: ") + message; });
    }
    int count(const QString& event) const { return int(list.count(event)); }
};

}

class ReconnectE2eTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        qputenv("VELMORA_RUN_DIR", m_run.path().toUtf8());
        // The namespace's ways to the internet: two links into a world beyond them, where the
        // backend and its nodes are, the default route through the first.
        m_world = std::make_unique<test::GatewayWorld>(QList<test::GatewayWorld::Link>{
            {"phys0", "192.0.2.2/24", "192.0.2.1"}, {"phys1", "100.64.7.2/24", "100.64.7.1"}});
        QVERIFY2(m_world->ready(), qPrintable(m_world->error()));
        QVERIFY(ip("route add default via 192.0.2.1 dev phys0"));

        m_backend = std::make_unique<test::DevServerFixture>(m_world->backendOptions());
        QVERIFY2(m_world->startBackend(*m_backend), qPrintable(m_world->error()));
        m_token = m_backend->login(QStringLiteral("9121234567"));
        QVERIFY(!m_token.isEmpty());
        m_upstream = test::seed::startLeaseNameServer();
        QVERIFY(m_upstream->isListening());
    }

    // SIGKILL to the engine's host: within 10 s the connection is up again on a new lease,
    // the old one released, and the game's names still open addresses in the new tunnel.
    void aKilledEngineComesBackOnANewLease()
    {
        auto controller = makeController({});
        Events events;
        events.watch(*controller);
        const auto config = test::runTask(controller->connect(CancelToken::make(), kGame, kExitNode, std::nullopt), 30s);
        QVERIFY(config);
        const QString firstLease = config->lease.id;
        queryGameName(); // the game has resolved its server: the tunnel carries it
        const qint64 pid = hostPid(m_run.path());
        QVERIFY(pid > 0);

        QElapsedTimer sinceKill;
        sinceKill.start();
        QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
        QVERIFY(test::waitUntil([&] { return events.count("reconnected") == 1; }, 10s));
        qInfo("connected again %lld ms after the kill", sinceKill.elapsed());
        QVERIFY(controller->isConnected());
        QVERIFY(controller->activeConfig()->lease.id != firstLease);
        QVERIFY(QNetworkInterface::interfaceFromName("velmora").isValid());
        QVERIFY(hostPid(m_run.path()) != pid);
        QVERIFY(test::waitUntil([&] { return activeLeases() == 1; }, 5s)); // the old lease went back
        // The game does not ask again: the address it had is in the new tunnel all the same.
        QVERIFY(test::waitUntil([&] { return allowedInTunnel(*controller->activeConfig()); }, 3s));
        const QString log = ConnectionLog::instance().readTail().value_or(QString());
        QVERIFY(log.contains(QStringLiteral(" نشانیِ بازشده در تونل تازه باز شد")));
        queryGameName();
        QVERIFY(allowedInTunnel(*controller->activeConfig()));

        QVERIFY(test::runVoidTask(controller->disconnect(), 20s));
        controller->dispose();
        expectNothingLeft();
    }

    // The default route moves to another interface and next hop: the connection is built again.
    void aReplacedDefaultRouteRebuilds()
    {
        auto controller = makeController({});
        Events events;
        events.watch(*controller);
        QVERIFY(test::runTask(controller->connect(CancelToken::make(), kGame, kExitNode, std::nullopt), 30s));
        QTest::qWait(2500); // the tunnel's own interface and routes have settled
        QVERIFY(events.list.isEmpty());
        m_backend->clearRequestCounts();
        QVERIFY(ip("route replace default via 100.64.7.1 dev phys1"));
        QVERIFY(test::waitUntil([&] { return events.count("reconnected") == 1; }, 15s));
        QCOMPARE(m_backend->requestCount("POST /api/app/tunnel/lease"), 1);
        QVERIFY(controller->isConnected());
        QVERIFY(test::waitUntil([&] { return activeLeases() == 1; }, 5s));
        const QString log = ConnectionLog::instance().readTail().value_or(QString());
        QVERIFY(log.contains(QStringLiteral("مسیر پیش‌فرض یا رابط شبکه عوض شد — تونل دوباره ساخته می‌شود")));
        QVERIFY(test::runVoidTask(controller->disconnect(), 20s));
        controller->dispose();
        QVERIFY(ip("route replace default via 192.0.2.1 dev phys0"));
        expectNothingLeft();
    }

    // A wake from sleep (told twice, as a login manager and a clock might) rebuilds once.
    void aResumeRebuildsOnce()
    {
        auto resume = std::make_shared<platform::ResumeWatch>();
        auto controller = makeController({}, resume);
        Events events;
        events.watch(*controller);
        QVERIFY(test::runTask(controller->connect(CancelToken::make(), kGame, kExitNode, std::nullopt), 30s));
        m_backend->clearRequestCounts();
        Q_EMIT resume->resumed();
        Q_EMIT resume->resumed();
        QVERIFY(test::waitUntil([&] { return events.count("reconnected") == 1; }, 15s));
        QTest::qWait(1500);
        QCOMPARE(events.count("reconnecting 0/5"), 1);
        QCOMPARE(m_backend->requestCount("POST /api/app/tunnel/lease"), 1);
        QVERIFY(controller->isConnected());
        QVERIFY(test::waitUntil([&] { return activeLeases() == 1; }, 5s));
        QVERIFY(test::runVoidTask(controller->disconnect(), 20s));
        controller->dispose();
        expectNothingLeft();
    }

    // The backend gone while it tries: five attempts, each pause longer than the one before,
    // then the connection ends with the failure's message and nothing of it stays. Last: the
    // backend does not come back.
    void aStoppedBackendEndsAfterFiveAttempts()
    {
        auto resume = std::make_shared<platform::ResumeWatch>();
        ConnectionTiming timing;
        timing.reconnectSpacing = {100ms, 200ms, 400ms, 800ms, 1600ms};
        auto controller = makeController(timing, resume);
        Events events;
        events.watch(*controller);
        QVERIFY(test::runTask(controller->connect(CancelToken::make(), kGame, kExitNode, std::nullopt), 30s));
        m_backend.reset();
        Q_EMIT resume->resumed();
        QVERIFY(test::waitUntil([&] { return events.list.contains(QStringLiteral("lost: ") + kUnreachable); }, 30s));
        QCOMPARE(events.list, (QStringList{"reconnecting 0/5", "reconnecting 1/5", "reconnecting 2/5", "reconnecting 3/5",
                                           "reconnecting 4/5", "reconnecting 5/5", QStringLiteral("lost: ") + kUnreachable}));
        for (int i = 1; i < events.attemptTimes.size(); ++i) {
            const qint64 gap = events.attemptTimes[i] - events.attemptTimes[i - 1];
            qInfo("pause before attempt %d: %lld ms", i + 1, gap);
            QVERIFY(gap >= timing.reconnectSpacing[std::size_t(i)].count() * 95 / 100);
        }
        QVERIFY(!controller->isConnected());
        QVERIFY(!controller->isReconnecting());
        controller->dispose();
        QVERIFY(!QNetworkInterface::interfaceFromName("velmora").isValid());
        QVERIFY(!QFile::exists(TunnelConfigWriter::path("velmora")));
        QCOMPARE(hostPid(m_run.path()), 0);
        QVERIFY(test::waitUntil(port53Free, 2s));
        const QString log = ConnectionLog::instance().readTail().value_or(QString());
        QVERIFY(log.contains(QStringLiteral("بعد از 5 تلاش، اتصال پایان یافت")));
    }

private:
    std::unique_ptr<ConnectionController> makeController(std::optional<ConnectionTiming> timing,
                                                         std::shared_ptr<platform::ResumeWatch> resume = {})
    {
        ConnectionSetup setup;
        setup.engine.executablePath = qEnvironmentVariable("VELMORA_BINARY_DIR") + "/src/velmora";
        setup.engine.engineDirectory = qEnvironmentVariable("VELMORA_BINARY_DIR") + "/src";
        setup.resumeWatch = std::move(resume);
        return makeConnectionController(m_token, m_backend->baseUrl(), {}, setup, timing.value_or(ConnectionTiming{}));
    }

    int activeLeases()
    {
        return m_backend->get(QStringLiteral("/__dev/state")).json.value("activeLeases").toInt(-1);
    }

    void queryGameName()
    {
        const auto answer = test::runTask(relayToUpstream(dns::buildQuery(0x4243, "lobby.skyreach-arena.example"),
                                                          QHostAddress(QStringLiteral("127.0.0.1")), 53, 3s), 6s);
        QVERIFY(answer && *answer);
        QCOMPARE(dns::readAnswerAddresses(**answer), QStringList{kGameServer});
    }

    bool allowedInTunnel(const TunnelConfig& config)
    {
        UapiClient channel(config.lease.serverPublicKey, config.lease.endpoint, [](const QString&) {},
                           [](QString) -> QCoro::Task<TunnelRouteOutcome> { co_return TunnelRouteOutcome{true, {}}; });
        const auto listing = test::runTask(channel.exchange("get=1\n\n"));
        return listing && listing->reply && listing->reply->contains("allowed_ip=" + kGameServer + "/32\n");
    }

    void expectNothingLeft()
    {
        QVERIFY(!QNetworkInterface::interfaceFromName("velmora").isValid());
        QVERIFY(!QFile::exists(TunnelConfigWriter::path("velmora")));
        QCOMPARE(hostPid(m_run.path()), 0);
        QVERIFY(test::waitUntil([&] { return activeLeases() == 0; }, 5s));
        QVERIFY(test::waitUntil(port53Free, 2s));
    }

    test::TempDataDir m_data;
    QTemporaryDir m_run;
    std::unique_ptr<test::GatewayWorld> m_world;
    std::unique_ptr<test::DevServerFixture> m_backend;
    QString m_token;
    std::unique_ptr<test::FakeDnsUpstream> m_upstream;
};

VELMORA_E2E_MAIN(ReconnectE2eTest)
#include "reconnect_e2e_test.moc"
