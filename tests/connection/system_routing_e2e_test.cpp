// The system's routes and resolver around a real connection, as root: the client in a
// network namespace of the test's own whose way out is a link to a second namespace (the
// world, where the development backend and its nodes listen on a public address), and a
// private /etc, so the resolver file it changes is the test's, never the machine's.
// Connected, the lease's prefixes and the game's names go into the tunnel while the
// endpoint and other names keep the physical link; after a disconnect, a termination
// request and a kill followed by the next start's clean-up, the route table and the
// resolver file are exactly what they were.
#include "connection/connection_factory.h"
#include "latency/cancel_token.h"
#include "routing/leftover_routing.h"
#include "support/coro_test.h"
#include "support/dev_seed.h"
#include "support/dev_server_fixture.h"
#include "support/engine_host_probes.h"
#include "support/fake_dns_upstream.h"
#include "support/gateway_world.h"
#include "support/network_namespace.h"
#include "support/program_run.h"
#include "support/temp_data_dir.h"
#include "tunnel/connection_log.h"
#include "tunnel/engine_service.h"

#include <QFile>
#include <QNetworkInterface>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <unistd.h>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

using namespace test::seed;

const QString kLeasePrefixAddress = QStringLiteral("198.51.100.5"); // inside the game's lease prefix
const QString kOutsideAddress = QStringLiteral("93.184.216.34");
const QByteArray kResolverBefore = "# the machine's own\nnameserver 192.0.2.53\nsearch corp.example\n";

QString run(const QString& program, const QStringList& arguments)
{
    return test::run(program, arguments).output;
}

bool ip(const QString& arguments)
{
    return QProcess::execute(QStringLiteral("ip"), arguments.split(QLatin1Char(' '))) == 0;
}

QByteArray resolverFile()
{
    QFile file(QStringLiteral("/etc/resolv.conf"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<absent>");
}

// The whole route table and the resolver file, compared as one text.
QString systemState()
{
    return run(QStringLiteral("ip"), {QStringLiteral("-4"), QStringLiteral("route"), QStringLiteral("show"),
                                      QStringLiteral("table"), QStringLiteral("all")})
        + run(QStringLiteral("ip"), {QStringLiteral("-4"), QStringLiteral("rule")}) + QString::fromUtf8(resolverFile());
}

}

class SystemRoutingE2eTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        qputenv("VELMORA_RUN_DIR", m_run.path().toUtf8());
        m_world = std::make_unique<test::GatewayWorld>(QList<test::GatewayWorld::Link>{{"phys0", "192.0.2.2/24", "192.0.2.1"}});
        QVERIFY2(m_world->ready(), qPrintable(m_world->error()));
        QVERIFY(ip("route add default via 192.0.2.1 dev phys0"));
        // The backend's sockets are made inside the world; everything after here is the client's.
        m_backend = std::make_unique<test::DevServerFixture>(m_world->backendOptions());
        QVERIFY2(m_world->startBackend(*m_backend), qPrintable(m_world->error()));
        m_token = m_backend->login(QStringLiteral("9121234567"));
        QVERIFY(!m_token.isEmpty());
        m_upstream = startLeaseNameServer([](const QString& name) {
            return name.endsWith(QStringLiteral(".skyreach-arena.example")) ? kGameServer : kOutsideAddress;
        });
        QVERIFY(m_upstream->isListening());

        QFile resolver(QStringLiteral("/etc/resolv.conf"));
        QVERIFY(resolver.open(QIODevice::WriteOnly | QIODevice::Truncate));
        resolver.write(kResolverBefore);
        resolver.close();
        m_before = systemState();
    }

    void cleanupTestCase()
    {
        m_backend.reset();
        m_world.reset();
    }

    void connectedTrafficAndNamesGoWhereTheyShould()
    {
        auto controller = makeController();
        const auto config = test::runTask(controller->connect(CancelToken::make(), kGame, kExitNode, std::nullopt), 30s);
        if (!config) {
            qInfo("%s", qPrintable(ConnectionLog::instance().readTail().value_or(QString())));
            QFile engineLog(m_run.path() + QStringLiteral("/velmora/velmora.log"));
            if (engineLog.open(QIODevice::ReadOnly))
                qInfo("engine: %s", engineLog.readAll().constData());
        }
        QVERIFY(config);
        const QString endpointHost = config->lease.endpoint.section(QLatin1Char(':'), 0, 0);
        const QString tunnelAddress = config->localAddress();

        QCOMPARE(test::leavesBy(kLeasePrefixAddress), QStringLiteral("velmora"));
        QCOMPARE(test::leavesBy(endpointHost), QStringLiteral("phys0"));
        QCOMPARE(resolverFile().split('\n').at(1), "nameserver " + tunnelAddress.toUtf8());

        // A game name asked through the system's resolver: the local name server answers,
        // and by the time the answer is there its address goes into the tunnel.
        QCOMPARE(test::leavesBy(kGameServer), QStringLiteral("phys0"));
        const QString game = run(QStringLiteral("getent"), {QStringLiteral("hosts"), QStringLiteral("lobby.skyreach-arena.example")});
        QVERIFY2(game.startsWith(kGameServer + QLatin1Char(' ')), qPrintable(game));
        QCOMPARE(test::leavesBy(kGameServer), QStringLiteral("velmora"));
        QVERIFY(m_upstream->queries().size() >= 1); // relayed by the local name server, not asked directly

        // Any other name resolves the same way and keeps the physical link.
        const QString outside = run(QStringLiteral("getent"), {QStringLiteral("hosts"), QStringLiteral("www.example.org")});
        QVERIFY2(outside.startsWith(kOutsideAddress + QLatin1Char(' ')), qPrintable(outside));
        QCOMPARE(test::leavesBy(kOutsideAddress), QStringLiteral("phys0"));

        const QString log = ConnectionLog::instance().readTail().value_or(QString());
        QVERIFY2(log.contains(QStringLiteral("مسیر ثابت به ") + endpointHost + QStringLiteral(" از رابط phys0")), qPrintable(log));
        QVERIFY2(!log.contains(QStringLiteral("execvp")) && !log.contains(QStringLiteral(" گذاشته نشد"))
                     && !log.contains(QStringLiteral("ننشست")),
                 qPrintable(log));

        QVERIFY(test::runVoidTask(controller->disconnect(), 20s));
        controller->dispose();
        QCOMPARE(systemState(), m_before);
    }

    // The system asks the program to end: its close puts everything back before it exits.
    void aTerminationRequestLeavesNothing()
    {
        QProcess client;
        QVERIFY(startConnected(client));
        QVERIFY(systemState() != m_before);
        QCOMPARE(::kill(pid_t(client.processId()), SIGTERM), 0);
        QVERIFY(test::waitUntil([&] { return client.state() == QProcess::NotRunning; }, 15s));
        QCOMPARE(client.exitStatus(), QProcess::NormalExit);
        const QByteArray said = client.readAllStandardError();
        QVERIFY2(!said.contains("execvp") && !said.contains(QString::fromUtf8(" اضافه نشد").toUtf8()), said.constData());
        QVERIFY(test::waitUntil([&] { return !QNetworkInterface::interfaceFromName("velmora").isValid(); }, 5s));
        QCOMPARE(systemState(), m_before);
    }

    // Killed outright: the tunnel, its routes and the resolver file stay until the next
    // start, whose clean-up takes them all back.
    void aKillIsMendedByTheNextStart()
    {
        QProcess client;
        QVERIFY(startConnected(client));
        client.kill();
        QVERIFY(client.waitForFinished(5000));
        QVERIFY(resolverFile() != kResolverBefore);
        QCOMPARE(test::leavesBy(kLeasePrefixAddress), QStringLiteral("velmora"));

        EngineService leftoverTunnel(CommandRunner::system());
        QVERIFY(test::runVoidTask(leftoverTunnel.collectLeftoverTunnel(), 20s));
        SystemResolver::Places places;
        places.resolvedRuns = [] { return false; };
        const CommandRunner runner = CommandRunner::system();
        QVERIFY(test::runVoidTask(collectLeftoverRouting(RouteTable::forSystem(runner), SystemResolver::forSystem(runner, places))));
        QVERIFY(!QNetworkInterface::interfaceFromName("velmora").isValid());
        QCOMPARE(systemState(), m_before);
    }

private:
    std::unique_ptr<ConnectionController> makeController()
    {
        ConnectionSetup setup;
        setup.engine.executablePath = qEnvironmentVariable("VELMORA_BINARY_DIR") + "/src/velmora";
        setup.engine.engineDirectory = qEnvironmentVariable("VELMORA_BINARY_DIR") + "/src";
        SystemResolver::Places places;
        places.resolvedRuns = [] { return false; };
        setup.resolver = SystemResolver::forSystem(setup.runner, places);
        setup.reconnectAllowed = [] { return false; };
        return makeConnectionController(m_token, m_backend->baseUrl(), {}, setup);
    }

    bool startConnected(QProcess& client)
    {
        client.setProgram(qEnvironmentVariable("VELMORA_BINARY_DIR") + "/tests/connection/connected_client");
        client.setArguments({m_backend->baseUrl(), m_token});
        client.start();
        if (!test::waitUntil([&] { return client.canReadLine() || client.state() == QProcess::NotRunning; }, 30s))
            return false;
        const QByteArray said = client.readLine().trimmed();
        if (said != "connected") {
            qWarning("the client said %s: %s", said.constData(), client.readAllStandardError().constData());
            return false;
        }
        return test::leavesBy(kLeasePrefixAddress) == QStringLiteral("velmora");
    }

    test::TempDataDir m_data;
    QTemporaryDir m_run;
    std::unique_ptr<test::GatewayWorld> m_world;
    std::unique_ptr<test::DevServerFixture> m_backend;
    QString m_token;
    std::unique_ptr<test::FakeDnsUpstream> m_upstream;
    QString m_before;
};

VELMORA_E2E_MAIN(SystemRoutingE2eTest)
#include "system_routing_e2e_test.moc"
