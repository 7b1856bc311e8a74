// The client in the development world, by packets, as root: the test's namespace is the
// client's computer, its way out a direct link into the world, where the seed's game servers
// and name server answer; the backend runs here with real exit and relay nodes that forward
// into the world. A game's traffic reaches its server from the exit node's address, names
// asked through the system's resolver are opened live, and everything else goes direct.
#include "connection/connection_factory.h"
#include "latency/cancel_token.h"
#include "support/coro_test.h"
#include "support/dev_seed.h"
#include "support/dev_server_fixture.h"
#include "support/dev_world.h"
#include "support/engine_host_probes.h"
#include "support/network_namespace.h"
#include "support/program_run.h"
#include "support/temp_data_dir.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QNetworkDatagram>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>
#include <csignal>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

using namespace test::seed;

constexpr quint16 kEchoPort = 27015; // every game server of the world echoes here
const QString kGameAddress = QStringLiteral("198.51.100.1");   // in the game's lease prefix
const QString kLiveGameName = QStringLiteral("play.skyreach-arena.example");
const QString kLiveGameAddress = QStringLiteral("34.1.2.3");   // outside the prefix: opened live
const QString kOutsideName = QStringLiteral("www.example.org");
const QString kOutsideAddress = QStringLiteral("93.184.216.34");

QString run(const QString& program, const QStringList& arguments)
{
    return test::run(program, arguments).output;
}

// The address a world server saw this computer as; empty without an answer.
QString seenAs(const QString& server)
{
    QUdpSocket socket;
    for (int attempt = 0; attempt < 3; ++attempt) {
        socket.writeDatagram("whoami", QHostAddress(server), kEchoPort);
        if (test::waitUntil([&] { return socket.hasPendingDatagrams(); }, 1s))
            return QString::fromLatin1(socket.receiveDatagram().data()).remove(QStringLiteral("you are "));
    }
    return {};
}

// A game-like flow: `count` datagrams of 120 bytes; how many came back intact.
int echoedDatagrams(const QString& server, int count)
{
    QUdpSocket socket;
    QSet<QByteArray> sent;
    for (int i = 0; i < count; ++i) {
        QByteArray payload = QByteArray::number(i).leftJustified(120, '.');
        sent.insert(payload);
        socket.writeDatagram(payload, QHostAddress(server), kEchoPort);
    }
    int echoed = 0;
    test::waitUntil([&] {
        while (socket.hasPendingDatagrams())
            echoed += sent.remove(socket.receiveDatagram().data()) ? 1 : 0;
        return echoed == count;
    }, 3s);
    return echoed;
}

// A TCP transfer of `size` bytes to the server's echo; true when all of it came back.
bool transferEchoed(const QString& server, int size)
{
    QTcpSocket socket;
    socket.connectToHost(server, kEchoPort);
    if (!test::waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 3s))
        return false;
    QByteArray data(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        data[i] = char(i * 7 + 3);
    socket.write(data);
    QByteArray back;
    test::waitUntil([&] {
        back += socket.readAll();
        return back.size() >= size;
    }, 10s);
    return back == data;
}

}

class WorldE2eTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        qputenv("VELMORA_RUN_DIR", m_run.path().toUtf8());
        m_world = std::make_unique<test::DevWorld>();
        QVERIFY2(m_world->ready(), qPrintable(m_world->error()));
        qInfo("%s", qPrintable(m_world->log().trimmed()));

        devserver::DevServerOptions options = test::DevServerFixture::testOptions();
        QVERIFY(!options.nodeEngine.isEmpty());
        options.world = m_world->worldNamespace();
        m_backend = std::make_unique<test::DevServerFixture>(options);
        QVERIFY2(m_backend->start(), qPrintable(m_backend->error()));
        m_token = m_backend->login(QStringLiteral("9121234567"));
        QVERIFY(!m_token.isEmpty());

        // This computer's own resolver is the world's name server.
        QFile resolver(QStringLiteral("/etc/resolv.conf"));
        QVERIFY(resolver.open(QIODevice::WriteOnly | QIODevice::Truncate));
        resolver.write("nameserver " + test::DevWorld::kNameServer.toLatin1() + "\n");
    }

    void cleanupTestCase()
    {
        m_backend.reset();
        m_world.reset();
    }

    void gameTrafficCrossesTheTunnel_data()
    {
        QTest::addColumn<QString>("via");
        QTest::newRow("exit node") << QString();
        QTest::newRow("relay path") << QStringLiteral("ir-thr");
    }

    // The game's flow and a TCP transfer reach the server from the exit's address; the same
    // server seen without the tunnel sees this computer's own.
    void gameTrafficCrossesTheTunnel()
    {
        QFETCH(QString, via);
        QCOMPARE(seenAs(kGameAddress), test::DevWorld::kClientAddress);

        auto controller = makeController();
        const auto config = test::runTask(
            controller->connect(CancelToken::make(), kGame, kExitNode, via.isEmpty() ? std::nullopt : std::optional(via)), 30s);
        QVERIFY(config);
        QCOMPARE(test::leavesBy(kGameAddress), QStringLiteral("velmora"));
        const QString node = via.isEmpty() ? kExitNode : via + QLatin1Char('>') + kExitNode;
        const QString nodeAddress = worldAddressOf(node);
        QVERIFY(!nodeAddress.isEmpty());
        QCOMPARE(seenAs(kGameAddress), nodeAddress);
        QCOMPARE(echoedDatagrams(kGameAddress, 60), 60);
        QVERIFY(transferEchoed(kGameAddress, 256 * 1024));

        QVERIFY(test::runVoidTask(controller->disconnect(), 20s));
        controller->dispose();
        QCOMPARE(seenAs(kGameAddress), test::DevWorld::kClientAddress);
    }

    // A game name asked through the system's resolver is opened live, and its flow then
    // crosses the tunnel; another name resolves the same way and goes direct.
    void namesOpenedLiveCrossTheTunnel()
    {
        auto controller = makeController();
        QVERIFY(test::runTask(controller->connect(CancelToken::make(), kGame, kExitNode, std::nullopt), 30s));
        QCOMPARE(test::leavesBy(kLiveGameAddress), m_world->directLink());

        const QString game = run(QStringLiteral("getent"), {QStringLiteral("hosts"), kLiveGameName});
        QVERIFY2(game.startsWith(kLiveGameAddress + QLatin1Char(' ')), qPrintable(game));
        QCOMPARE(test::leavesBy(kLiveGameAddress), QStringLiteral("velmora"));
        QCOMPARE(seenAs(kLiveGameAddress), worldAddressOf(kExitNode));
        QCOMPARE(echoedDatagrams(kLiveGameAddress, 20), 20);

        const QString outside = run(QStringLiteral("getent"), {QStringLiteral("hosts"), kOutsideName});
        QVERIFY2(outside.startsWith(kOutsideAddress + QLatin1Char(' ')), qPrintable(outside));
        QCOMPARE(test::leavesBy(kOutsideAddress), m_world->directLink());
        QCOMPARE(seenAs(kOutsideAddress), test::DevWorld::kClientAddress);

        QVERIFY(test::runVoidTask(controller->disconnect(), 20s));
        controller->dispose();
    }

    // The engine's host killed: the connection comes back by itself and the flow with it,
    // to the prefix and to the address opened live before.
    void aKilledEngineRestoresTheFlow()
    {
        auto controller = makeController([] { return true; });
        bool reconnected = false;
        controller->setOnReconnected([&reconnected] { reconnected = true; });
        QVERIFY(test::runTask(controller->connect(CancelToken::make(), kGame, kExitNode, std::nullopt), 30s));
        const QString game = run(QStringLiteral("getent"), {QStringLiteral("hosts"), kLiveGameName});
        QVERIFY2(game.startsWith(kLiveGameAddress + QLatin1Char(' ')), qPrintable(game));
        const QString nodeAddress = worldAddressOf(kExitNode);
        QCOMPARE(seenAs(kLiveGameAddress), nodeAddress);

        const qint64 pid = test::hostPid(m_run.path());
        QVERIFY(pid > 0);
        QElapsedTimer sinceKill;
        sinceKill.start();
        QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
        // Seconds as a rule; the limit leaves room for a machine busy with other tests.
        QVERIFY(test::waitUntil([&] { return reconnected; }, 25s));
        qInfo("connected again %lld ms after the kill", sinceKill.elapsed());
        QCOMPARE(seenAs(kGameAddress), nodeAddress);
        QCOMPARE(echoedDatagrams(kGameAddress, 60), 60);
        QVERIFY(test::waitUntil([&] { return test::leavesBy(kLiveGameAddress) == QStringLiteral("velmora"); }, 3s));
        QCOMPARE(seenAs(kLiveGameAddress), nodeAddress);

        QVERIFY(test::runVoidTask(controller->disconnect(), 20s));
        controller->dispose();
    }

private:
    std::unique_ptr<ConnectionController> makeController(std::function<bool()> reconnectAllowed = [] { return false; })
    {
        ConnectionSetup setup;
        setup.engine.executablePath = qEnvironmentVariable("VELMORA_BINARY_DIR") + "/src/velmora";
        setup.engine.engineDirectory = qEnvironmentVariable("VELMORA_BINARY_DIR") + "/src";
        SystemResolver::Places places;
        places.resolvedRuns = [] { return false; };
        setup.resolver = SystemResolver::forSystem(setup.runner, places);
        setup.reconnectAllowed = std::move(reconnectAllowed);
        return makeConnectionController(m_token, m_backend->baseUrl(), {}, setup);
    }

    // The node's own address in the world, as the backend reports it.
    QString worldAddressOf(const QString& node)
    {
        const QJsonArray items = m_backend->get(QStringLiteral("/__dev/nodes")).json.value(QStringLiteral("items")).toArray();
        for (const QJsonValue& item : items)
            if (item.toObject().value(QStringLiteral("id")).toString() == node)
                return item.toObject().value(QStringLiteral("worldAddress")).toString();
        return {};
    }

    test::TempDataDir m_data;
    QTemporaryDir m_run;
    std::unique_ptr<test::DevWorld> m_world;
    std::unique_ptr<test::DevServerFixture> m_backend;
    QString m_token;
};

VELMORA_E2E_MAIN(WorldE2eTest)
#include "world_e2e_test.moc"
