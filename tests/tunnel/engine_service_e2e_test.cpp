// The development engine brought up through EngineService as the connection does it, in a
// network namespace of the test's own, with a local echo endpoint standing in for the node.
#include "platform/linux/linux_service_control.h"
#include "support/coro_test.h"
#include "support/network_namespace.h"
#include "support/ping_once.h"
#include "support/temp_data_dir.h"
#include "support/udp_echo_server.h"
#include "tunnel/engine_service.h"
#include "tunnel/tunnel_config.h"
#include "tunnel/tunnel_config_writer.h"
#include "tunnel/uapi_client.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkInterface>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

constexpr int kNodeDelayMs = 70;
const QString kServerKey = QStringLiteral("xTIBA5rboUvnH4htodjb6e697QjLERt1NAB4mZqp8Dg=");

TunnelConfig configFor(quint16 echoPort)
{
    const QByteArray lease = R"({
      "id": "lease-e2e", "endpoint": "127.0.0.1:)" + QByteArray::number(echoPort) + R"(",
      "serverPublicKey": "xTIBA5rboUvnH4htodjb6e697QjLERt1NAB4mZqp8Dg=",
      "address": "10.70.0.9/16", "gateway": "10.70.0.1",
      "allowedIps": ["185.10.0.0/16", "10.70.0.1/32"], "domains": ["*.game.example"],
      "obfuscation": {"jc": 4, "jmin": 40, "jmax": 70, "s1": 15, "s2": 68, "s3": 0, "s4": 9,
                      "h1": "100-200", "h2": "300-300", "h3": "1000-1999", "h4": "4000-4100", "i1": "<b 0xf6ab><r 10>"},
      "expiresAt": "2030-03-05T08:00:00Z", "renewAfterSeconds": 600, "mtu": 1380 })";
    TunnelConfig config;
    config.lease = TunnelLease::fromJson(QJsonDocument::fromJson(lease).object());
    config.keys = {"cHJpdmF0ZS1rZXktb2YtdGhlLWNsaWVudC0zMi1ieXQ=", "cHVibGljLWtleS1vZi10aGUtY2xpZW50LTMyLWJ5dGU="};
    config.dnsOverride = "127.0.0.1";
    config.extraPrefixes = {"8.8.4.4/32"};
    return config;
}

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
    return text.mid(text.lastIndexOf(')') + 2, 1) != "Z";
}

qint64 hostPid(const QString& runFolder)
{
    QFile file(platform::LinuxServiceControl(runFolder).pidFilePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
}

}

class EngineServiceE2eTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        qputenv("VELMORA_RUN_DIR", m_run.path().toUtf8());
        EngineService::Options options;
        options.executablePath = qEnvironmentVariable("VELMORA_BINARY_DIR") + "/src/velmora";
        options.engineDirectory = qEnvironmentVariable("VELMORA_BINARY_DIR") + "/src";
        m_engine = std::make_unique<EngineService>(CommandRunner::system(), options);
    }

    void cleanupTestCase()
    {
        if (m_engine)
            test::runVoidTask(m_engine->takeDown());
    }

    void tunnelUpAnswersTakesAddressesAndGoesDown()
    {
        test::UdpEchoServer node{std::chrono::milliseconds(kNodeDelayMs)};
        const TunnelConfig config = configFor(node.port());

        QElapsedTimer timer;
        timer.start();
        QVERIFY(test::runVoidTask(m_engine->bringUp(config.render(), config.localAddress()), 15s));
        qInfo("bring-up until the address showed: %lld ms", timer.elapsed());
        QVERIFY(tunnelHolds("10.70.0.9"));
        QCOMPARE(QNetworkInterface::interfaceFromName("velmora").maximumTransmissionUnit(), 1380);
        QVERIFY(!QFile::exists(TunnelConfigWriter::path("velmora"))); // read by the engine, then removed

        const auto ms = test::pingOnce(config.localAddress(), config.lease.gateway);
        QVERIFY(ms);
        qInfo("gateway ping through the tunnel: %.1f ms (node delay %d ms)", *ms, kNodeDelayMs);
        QVERIFY(*ms >= kNodeDelayMs && *ms < kNodeDelayMs + 150);

        QStringList routes;
        QStringList problems;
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
        for (const QString& entry : {"185.10.0.0/16", "10.70.0.1/32", "8.8.4.4/32", "34.1.2.0/24", "52.7.7.7/32"})
            QVERIFY2(listing->reply->contains("allowed_ip=" + QString(entry) + "\n"), qPrintable(*listing->reply));

        QVERIFY(test::runVoidTask(m_engine->takeDown(), 15s));
        QVERIFY(!QNetworkInterface::interfaceFromName("velmora").isValid());
        QVERIFY(!QFile::exists(TunnelConfigWriter::path("velmora")));
        QCOMPARE(hostPid(m_run.path()), 0);
    }

    void secondBringUpReplacesALeftoverService()
    {
        test::UdpEchoServer node{std::chrono::milliseconds(kNodeDelayMs)};
        const TunnelConfig config = configFor(node.port());
        QVERIFY(test::runVoidTask(m_engine->bringUp(config.render(), config.localAddress()), 15s));
        const qint64 first = hostPid(m_run.path());
        QVERIFY(first > 0);

        // As after a crash of the client: the service still runs when the next bring-up comes.
        EngineService::Options options;
        options.executablePath = qEnvironmentVariable("VELMORA_BINARY_DIR") + "/src/velmora";
        options.engineDirectory = qEnvironmentVariable("VELMORA_BINARY_DIR") + "/src";
        EngineService restarted(CommandRunner::system(), options);
        QVERIFY(test::runVoidTask(restarted.bringUp(config.render(), config.localAddress()), 25s));
        const qint64 second = hostPid(m_run.path());
        QVERIFY(second > 0 && second != first);
        QVERIFY(!running(first));
        QVERIFY(tunnelHolds("10.70.0.9"));
        QVERIFY(test::pingOnce(config.localAddress(), config.lease.gateway));

        QVERIFY(test::runVoidTask(restarted.takeDown(), 15s));
        QVERIFY(!QNetworkInterface::interfaceFromName("velmora").isValid());
    }

private:
    test::TempDataDir m_data;
    QTemporaryDir m_run;
    std::unique_ptr<EngineService> m_engine;
};

VELMORA_E2E_MAIN(EngineServiceE2eTest)
#include "engine_service_e2e_test.moc"
