// One connection end to end, as root in a network namespace of the test's own: the
// development backend leases the tunnel, the development engine brings it up, the local
// name server opens the game's names in it, the status poll measures it, and a disconnect
// leaves nothing behind. A blocked exit node fails the attempt the same clean way.
#include "api/tunnel_api.h"
#include "latency/cancel_token.h"
#include "connection/connection_factory.h"
#include "connection/tunnel_error.h"
#include "platform/linux/linux_service_control.h"
#include "support/dev_seed.h"
#include "support/engine_host_probes.h"
#include "routing/dns_message.h"
#include "routing/local_name_server.h"
#include "routing/upstream_relay.h"
#include "support/coro_test.h"
#include "support/dev_server_fixture.h"
#include "support/fake_dns_upstream.h"
#include "support/network_namespace.h"
#include "support/temp_data_dir.h"
#include "tunnel/connection_log.h"
#include "tunnel/tunnel_config_writer.h"
#include "tunnel/uapi_client.h"

#include <QFile>
#include <QJsonObject>
#include <QNetworkInterface>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>
#include <csignal>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

using namespace test::seed;

using test::hostPid;

using test::port53Free;

bool hasLine(const QString& text, const QString& line)
{
    for (const QString& each : text.split(QLatin1Char('\n')))
        if (each.endsWith(QStringLiteral(" s  ") + line))
            return true;
    return false;
}

}

class ConnectionControllerE2eTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        qputenv("VELMORA_RUN_DIR", m_run.path().toUtf8());
        QVERIFY2(m_backend.start(), qPrintable(m_backend.error()));
        m_token = m_backend.login(QStringLiteral("9121234567"));
        QVERIFY(!m_token.isEmpty());
        // The lease's name server (the seed's 127.0.0.53) knows the game's hosts.
        m_upstream = test::seed::startLeaseNameServer();
        QVERIFY(m_upstream->isListening());

        ConnectionSetup setup;
        setup.engine.executablePath = qEnvironmentVariable("VELMORA_BINARY_DIR") + "/src/velmora";
        setup.engine.engineDirectory = qEnvironmentVariable("VELMORA_BINARY_DIR") + "/src";
        ConnectionTiming timing;
        timing.gatewayLimit = 4s; // 20 s in the product; the blocked node needs no longer here
        setup.reconnectAllowed = [] { return false; }; // a dead connection ends here; rebuilding has its own test
        m_controller = makeConnectionController(m_token, m_backend.baseUrl(), {}, setup, timing);
        m_controller->setOnGatewayReading([this](const PingReading& r) { m_gatewayReadings.append(r); });
        m_controller->setOnTargetReading([this](const PingReading& r) { m_targetReadings.append(r); });
    }

    void cleanup()
    {
        m_backend.send("DELETE", QStringLiteral("/__dev/faults"));
        m_backend.post(QStringLiteral("/__dev/nodes/") + kExitNode, QJsonObject{{"blocked", false}});
        if (m_controller)
            test::runVoidTask(m_controller->disconnect(), 20s);
    }

    void cleanupTestCase()
    {
        if (m_controller)
            test::runVoidTask(m_controller->disconnect(), 20s);
    }

    void connectsMeasuresAndLeavesNothingBehind()
    {
        const auto config = test::runTask(m_controller->connect(CancelToken::make(), kGame, kExitNode, std::nullopt), 30s);
        QVERIFY(config);
        QVERIFY(m_controller->isConnected());
        QCOMPARE(activeLeases(), 1);
        QVERIFY(QNetworkInterface::interfaceFromName("velmora").isValid());

        // The name server answers on 127.0.0.1:53, and a game name's address is in the
        // tunnel's AllowedIPs by the time its answer arrives.
        QCOMPARE(test::runTask(LocalNameServer::selfTest(QStringLiteral("127.0.0.1"))), std::optional<bool>(true));
        const auto answer = test::runTask(relayToUpstream(dns::buildQuery(0x4242, "lobby.skyreach-arena.example"),
                                                          QHostAddress(QStringLiteral("127.0.0.1")), 53, 3s), 6s);
        QVERIFY(answer && *answer);
        QCOMPARE(dns::readAnswerAddresses(**answer), QStringList{kGameServer});
        UapiClient channel(config->lease.serverPublicKey, config->lease.endpoint, [](const QString&) {},
                           [](QString) -> QCoro::Task<TunnelRouteOutcome> { co_return TunnelRouteOutcome{true, {}}; });
        const auto listing = test::runTask(channel.exchange("get=1\n\n"));
        QVERIFY(listing && listing->reply);
        QVERIFY2(listing->reply->contains("allowed_ip=" + kGameServer + "/32\n"), qPrintable(*listing->reply));

        // The gateway answered with the node's delay, and the status poll reports readings.
        const QString log = ConnectionLog::instance().readTail().value_or(QString());
        QVERIFY2(hasLine(log, QStringLiteral("برقرار شد")), qPrintable(log));
        QVERIFY(test::waitUntil([&] { return !m_gatewayReadings.isEmpty() && !m_targetReadings.isEmpty(); }, 10s));
        const PingReading gateway = m_gatewayReadings.constFirst();
        qInfo("gateway reading: %s", qPrintable(gateway.text()));
        qInfo("target reading: %s", qPrintable(m_targetReadings.constFirst().text()));
        QCOMPARE(gateway.attempts(), 3);
        QVERIFY(!gateway.samples().isEmpty());
        for (int ms : gateway.samples())
            QVERIFY2(ms >= kNodeDelayMs - kNodeJitterMs && ms < kNodeDelayMs + 150, qPrintable(gateway.text()));
        QCOMPARE(m_targetReadings.constFirst().attempts(), 4);
        QVERIFY(!m_targetReadings.constFirst().samples().isEmpty());

        QVERIFY(test::runVoidTask(m_controller->disconnect(), 20s));
        expectNothingLeft();
    }

    void blockedNodeFailsAndLeavesNothingBehind()
    {
        QJsonObject blocked;
        blocked.insert("blocked", true);
        QCOMPARE(m_backend.post(QStringLiteral("/__dev/nodes/") + kExitNode, blocked).status, 200);

        const auto error = test::runTaskExpectingThrow<TunnelError>(
            m_controller->connect(CancelToken::make(), kGame, kExitNode, std::nullopt), 40s);
        QVERIFY(error);
        QCOMPARE(error->kind, TunnelFailure::setup);
        QCOMPARE(error->message, QStringLiteral("به سرور مقصد نشد وصل شد. یک سرور واسط انتخاب کن."));
        QVERIFY(!m_controller->isConnected());
        expectNothingLeft();
    }

    // The window's close (or a logout) during each stage of connecting: the disconnect stops
    // the attempt and waits for it, and nothing of it stays, the lease included.
    void closeWhileConnectingLeavesNothing_data()
    {
        QTest::addColumn<QString>("stage");
        QTest::newRow("lease in flight") << "lease";
        QTest::newRow("engine starting") << "engine";
        QTest::newRow("gateway loop") << "gateway";
    }

    void closeWhileConnectingLeavesNothing()
    {
        QFETCH(QString, stage);
        if (stage == "lease") {
            QJsonObject slow{{"path", "/api/app/tunnel/lease"}, {"method", "POST"}, {"delayMs", 1500}, {"times", 1}};
            QCOMPARE(m_backend.post(QStringLiteral("/__dev/faults"), slow).status, 200);
        }
        if (stage == "gateway")
            QCOMPARE(m_backend.post(QStringLiteral("/__dev/nodes/") + kExitNode, QJsonObject{{"blocked", true}}).status, 200);
        m_backend.clearRequestCounts();

        bool ended = false;
        auto attempt = [&]() -> QCoro::Task<> {
            try {
                co_await m_controller->connect(CancelToken::make(), kGame, kExitNode, std::nullopt);
            } catch (...) {
            }
            ended = true;
        };
        attempt();
        QVERIFY(test::waitUntil([&] {
            if (stage == "lease")
                return m_backend.requestCount("POST /api/app/tunnel/lease") == 1;
            if (stage == "engine")
                return hostPid(m_run.path()) != 0;
            return hasLine(ConnectionLog::instance().readTail().value_or(QString()),
                           QStringLiteral("رابط بالا آمد، انتظار برای دروازه…"));
        }, 10s));

        // The close's own limit.
        QVERIFY(test::runVoidTask(m_controller->disconnect(false), 4s));
        QVERIFY(ended);
        QVERIFY(!m_controller->isConnected());
        QVERIFY(!QNetworkInterface::interfaceFromName("velmora").isValid());
        QVERIFY(!QFile::exists(TunnelConfigWriter::path("velmora")));
        QCOMPARE(hostPid(m_run.path()), 0);
        QVERIFY(test::waitUntil([&] { return activeLeases() == 0; }, 1500ms));
        QTest::qWait(2000); // a lease answer or a gateway reply arriving late brings nothing up
        QVERIFY(!QNetworkInterface::interfaceFromName("velmora").isValid());
        QCOMPARE(activeLeases(), 0);
    }

    // A game change while connecting, then a tap at once: the second attempt runs after the
    // first has unwound and stays up; the first's clean-up does not touch it.
    void aSecondAttemptRunsAfterTheFirst()
    {
        auto first = CancelToken::make();
        auto attempt = [&]() -> QCoro::Task<> {
            try {
                co_await m_controller->connect(first, kGame, kExitNode, std::nullopt);
            } catch (...) {
            }
        };
        attempt();
        QVERIFY(test::waitUntil([&] { return hostPid(m_run.path()) != 0; }, 10s)); // the engine is starting
        first->cancel();
        m_controller->disconnect(true); // the game change does not wait
        const auto config = test::runTask(m_controller->connect(CancelToken::make(), kGame, kExitNode, std::nullopt), 30s);
        QVERIFY(config);
        QTest::qWait(1500);
        QVERIFY(m_controller->isConnected());
        QVERIFY(QNetworkInterface::interfaceFromName("velmora").isValid());
        QVERIFY(hostPid(m_run.path()) != 0);
        QCOMPARE(activeLeases(), 1);
        QVERIFY(test::runVoidTask(m_controller->disconnect(), 20s));
        expectNothingLeft();
    }

    // The engine's host killed: within one status cycle the connection is down, the user is
    // told, and the lease is released.
    void aKilledEngineEndsTheConnection()
    {
        QStringList lost;
        m_controller->setOnLost([&](const QString& message) { lost.append(message); });
        QVERIFY(test::runTask(m_controller->connect(CancelToken::make(), kGame, kExitNode, std::nullopt), 30s));
        const qint64 pid = hostPid(m_run.path());
        QVERIFY(pid > 0);
        QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
        QVERIFY(test::waitUntil([&] { return !lost.isEmpty(); }, 6s));
        m_controller->setOnLost({});
        QCOMPARE(lost, QStringList{QStringLiteral("تونل از کار افتاد و اتصال قطع شد. دوباره وصل شو.")});
        QVERIFY(!m_controller->isConnected());
        expectNothingLeft();
    }

    // One renewal answered with a server error: the connection and the login stay, and the
    // next renewal goes through.
    void aServerErrorOnRenewalKeepsTheConnection()
    {
        ConnectionSetup setup;
        setup.engine.executablePath = qEnvironmentVariable("VELMORA_BINARY_DIR") + "/src/velmora";
        setup.engine.engineDirectory = qEnvironmentVariable("VELMORA_BINARY_DIR") + "/src";
        ConnectionTiming timing;
        timing.renewalSecond = 10ms; // the seed's period in seconds, each second 10 ms
        timing.renewalFloor = 100ms;
        QStringList revoked;
        QStringList lost;
        auto controller = makeConnectionController(m_token, m_backend.baseUrl(),
                                                   [&](const QString& message) { revoked.append(message); }, setup,
                                                   timing);
        controller->setOnLost([&](const QString& message) { lost.append(message); });
        QJsonObject failing{{"path", "/api/app/tunnel/*"}, {"method", "POST"}, {"status", 500}, {"times", 1}};
        QVERIFY(test::runTask(controller->connect(CancelToken::make(), kGame, kExitNode, std::nullopt), 30s));
        QCOMPARE(m_backend.post(QStringLiteral("/__dev/faults"), failing).status, 200);
        m_backend.clearRequestCounts();
        QVERIFY(test::waitUntil([&] { return renewals() >= 2; }, 10s));
        QVERIFY(controller->isConnected());
        QVERIFY(revoked.isEmpty());
        QVERIFY(lost.isEmpty());
        QVERIFY(QNetworkInterface::interfaceFromName("velmora").isValid());
        QVERIFY(test::runVoidTask(controller->disconnect(), 20s));
        controller->dispose();
        expectNothingLeft();
    }

private:
    int activeLeases()
    {
        return m_backend.get(QStringLiteral("/__dev/state")).json.value("activeLeases").toInt(-1);
    }

    int renewals()
    {
        int count = 0;
        const QJsonObject counts = m_backend.get(QStringLiteral("/__dev/requests")).json.value("counts").toObject();
        for (auto it = counts.begin(); it != counts.end(); ++it)
            if (it.key().endsWith(QStringLiteral("/renew")))
                count += it.value().toInt();
        return count;
    }

    void expectNothingLeft()
    {
        // A killed host's wireguard-go ends on its own a moment later, taking the interface.
        QVERIFY(test::waitUntil([] { return !QNetworkInterface::interfaceFromName("velmora").isValid(); }, 5s));
        QVERIFY(!QFile::exists(TunnelConfigWriter::path("velmora")));
        QCOMPARE(hostPid(m_run.path()), 0);
        QVERIFY(test::waitUntil([&] { return activeLeases() == 0; }, 5s));
        QVERIFY(test::waitUntil(port53Free, 2s)); // the name server has stopped
    }

    test::TempDataDir m_data;
    QTemporaryDir m_run;
    test::DevServerFixture m_backend;
    QString m_token;
    std::unique_ptr<test::FakeDnsUpstream> m_upstream;
    std::unique_ptr<ConnectionController> m_controller;
    QList<PingReading> m_gatewayReadings;
    QList<PingReading> m_targetReadings;
};

VELMORA_E2E_MAIN(ConnectionControllerE2eTest)
#include "connection_controller_e2e_test.moc"
