// The development engine brought up through EngineService as the connection does it, with a
// lease of the development backend, in a network namespace of the test's own.
#include "platform/linux/linux_service_control.h"
#include "support/dev_seed.h"
#include "support/engine_host_probes.h"
#include "support/coro_test.h"
#include "support/network_namespace.h"
#include "support/ping_once.h"
#include "support/temp_data_dir.h"
#include "support/dev_server_fixture.h"
#include "api/tunnel_keys.h"
#include "tunnel/engine_service.h"
#include "tunnel/tunnel_config.h"
#include "tunnel/tunnel_config_writer.h"
#include "tunnel/uapi_client.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkInterface>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

using namespace test::seed;

// Looks up the interface named "velmora" and needs an exact textual match of the address. A
// missing interface comes back from Qt as an invalid interface with no address entries, so the
// answer is then false.
bool tunnelHolds(const QString& address)
{
    for (const QNetworkAddressEntry& entry : QNetworkInterface::interfaceFromName("velmora").addressEntries())
        if (entry.ip().toString() == address)
            return true;
    return false;
}

// Gone, or exited and not yet reaped.
bool running(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    // The stat line reads "pid (comm) state ...". The last ')' is searched because the command
    // name may itself hold parentheses, and +2 skips ") " to land on the one-letter state. An
    // unreadable file counts as not running, and so does state Z.
    return text.mid(text.lastIndexOf(')') + 2, 1) != "Z";
}

using test::hostPid;

}

class EngineServiceE2eTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Set before the EngineService is made, so that the service and hostPid both use this
        // temporary run directory.
        qputenv("VELMORA_RUN_DIR", m_run.path().toUtf8());
        EngineService::Options options;
        options.executablePath = qEnvironmentVariable("VELMORA_BINARY_DIR") + "/src/velmora";
        options.engineDirectory = qEnvironmentVariable("VELMORA_BINARY_DIR") + "/src";
        // m_engine is made before the backend starts, so cleanupTestCase has an engine to take
        // down even when the backend or the lease fails.
        m_engine = std::make_unique<EngineService>(CommandRunner::system(), options);

        // The lease comes from the development backend: a login token, then a fresh key pair whose
        // public half goes into the lease request. A status other than 200 stops the whole case.
        QVERIFY2(m_backend.start(), qPrintable(m_backend.error()));
        const QString token = m_backend.login(QStringLiteral("9121234567"));
        QVERIFY(!token.isEmpty());
        const auto keys = test::runTask(generateKeyPair());
        QVERIFY(keys);
        QJsonObject request;
        request.insert("publicKey", keys->publicKey);
        request.insert("gameId", "skyreach-arena");
        request.insert("connectionId", "2f1c7d3e-8a4b-4c6d-9e0f-112233445566");
        request.insert("nodeId", kExitNode);
        const test::HttpResult granted = m_backend.post(QStringLiteral("/api/app/tunnel/lease"), request, token);
        QCOMPARE(granted.status, 200);
        m_config.lease = TunnelLease::fromJson(granted.json);
        m_config.keys = *keys;
        m_config.dnsOverride = QStringLiteral("127.0.0.1");
        m_config.extraPrefixes = {QStringLiteral("8.8.4.4/32")};
    }

    void cleanupTestCase()
    {
        // Takes the tunnel down after the last case, even if a case stopped half way with the
        // tunnel still up.
        if (m_engine)
            test::runVoidTask(m_engine->takeDown());
    }

    void tunnelUpAnswersTakesAddressesAndGoesDown()
    {
        const TunnelConfig& config = m_config;
        QElapsedTimer timer;
        timer.start();
        // Bring-up counts as done only once the local address shows on the interface. runVoidTask
        // gives false if the task throws or takes longer than 15 s.
        QVERIFY(test::runVoidTask(m_engine->bringUp(config.render(), config.localAddress()), 15s));
        qInfo("bring-up until the address showed: %lld ms", timer.elapsed());
        QVERIFY(tunnelHolds(config.localAddress()));
        QCOMPARE(QNetworkInterface::interfaceFromName("velmora").maximumTransmissionUnit(), config.lease.mtu);
        // The file is checked at once after bring-up, while the service runs.
        QVERIFY(!QFile::exists(TunnelConfigWriter::path("velmora"))); // read by the engine, then removed

        for (int i = 0; i < 3; ++i) {
            const auto ms = test::runTask(test::pingOnce(config.localAddress(), config.lease.gateway)).value_or(std::nullopt);
            QVERIFY(ms);
            qInfo("gateway ping through the tunnel: %.1f ms (node delay %d ms)", *ms, kNodeDelayMs);
            // The node adds kNodeDelayMs. The check allows kNodeJitterMs below that and up to 150
            // ms above it for the path through the tunnel.
            QVERIFY(*ms >= kNodeDelayMs - kNodeJitterMs && *ms < kNodeDelayMs + 150);
        }

        QStringList routes;
        QStringList problems;
        // The route callback only records each prefix and reports success. Any problem the client
        // raises goes to problems, which must stay empty.
        UapiClient uapi(config.lease.serverPublicKey, config.lease.endpoint,
                        [&](const QString& problem) { problems << problem; },
                        [&](QString prefix) -> QCoro::Task<TunnelRouteOutcome> {
                            routes << prefix;
                            co_return TunnelRouteOutcome{true, {}};
                        });
        QCOMPARE(test::runTask(uapi.allowAddresses({"34.1.2.3", "34.1.2.9", "192.168.1.1"}, true)), std::optional(QStringList{"34.1.2.0/24"}));
        QCOMPARE(test::runTask(uapi.allowAddresses({"34.1.2.77", "52.7.7.7"}, false)), std::optional(QStringList{"52.7.7.7/32"}));
        QCOMPARE(routes, (QStringList{"34.1.2.0/24", "52.7.7.7/32"}));
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
        const auto listing = test::runTask(uapi.exchange("get=1\n\n"));
        QVERIFY(listing && listing->reply);
        QStringList expected = config.routeSet();
        expected << "34.1.2.0/24" << "52.7.7.7/32";
        for (const QString& entry : expected)
            QVERIFY2(listing->reply->contains("allowed_ip=" + QString(entry) + "\n"), qPrintable(*listing->reply));

        QVERIFY(test::runVoidTask(m_engine->takeDown(), 15s));
        QVERIFY(!QNetworkInterface::interfaceFromName("velmora").isValid());
        QVERIFY(!QFile::exists(TunnelConfigWriter::path("velmora")));
        // After take-down no engine process is found in the run directory.
        QCOMPARE(hostPid(m_run.path()), 0);
    }

    void secondBringUpReplacesALeftoverService()
    {
        const TunnelConfig& config = m_config;
        QVERIFY(test::runVoidTask(m_engine->bringUp(config.render(), config.localAddress()), 15s));
        // The pid of the first service, kept so the replacement can be told apart from it.
        const qint64 first = hostPid(m_run.path());
        QVERIFY(first > 0);

        // As after a crash of the client: the service still runs when the next bring-up comes.
        EngineService::Options options;
        options.executablePath = qEnvironmentVariable("VELMORA_BINARY_DIR") + "/src/velmora";
        options.engineDirectory = qEnvironmentVariable("VELMORA_BINARY_DIR") + "/src";
        // A second EngineService that knows nothing of the first. Its bring-up has to find and
        // stop the service that is still running, which is why it gets 25 s instead of 15 s.
        EngineService restarted(CommandRunner::system(), options);
        QVERIFY(test::runVoidTask(restarted.bringUp(config.render(), config.localAddress()), 25s));
        const qint64 second = hostPid(m_run.path());
        QVERIFY(second > 0 && second != first);
        // The first process must be gone. A zombie left behind also counts as not running.
        QVERIFY(!running(first));
        QVERIFY(tunnelHolds(config.localAddress()));
        QVERIFY(test::runTask(test::pingOnce(config.localAddress(), config.lease.gateway)).value_or(std::nullopt));

        QVERIFY(test::runVoidTask(restarted.takeDown(), 15s));
        QVERIFY(!QNetworkInterface::interfaceFromName("velmora").isValid());
    }

private:
    test::TempDataDir m_data;
    test::DevServerFixture m_backend;
    TunnelConfig m_config;
    QTemporaryDir m_run;
    // Declared last, so it is destroyed first, before the run directory and the backend it used.
    std::unique_ptr<EngineService> m_engine;
};

VELMORA_E2E_MAIN(EngineServiceE2eTest)
#include "engine_service_e2e_test.moc"
