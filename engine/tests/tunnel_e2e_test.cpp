// The engine carrying real traffic: a client tunnel brought up the way the client's Linux
// service control does it, to a server node started by the test in a namespace of its own,
// with a server behind the node. Everything runs in namespaces this test makes.
#include "node_engine.h"
#include "platform/linux/linux_service_control.h"
#include "support/coro_test.h"
#include "support/network_namespace.h"
#include "support/program_run.h"
#include "support/server_behind_node.h"
#include "tunnel/engine_probe.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QLocalSocket>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>
#include <algorithm>
#include <csignal>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

constexpr quint16 kUdpPort = 7001;
constexpr quint16 kTcpPort = 7002;
const QString kServer = QStringLiteral("198.19.1.2");
const QString kConsole = QStringLiteral("10.66.5.5");

// The seed's obfuscation, as the lease hands it out and as the client writes it.
QJsonObject obfuscationJson()
{
    return QJsonObject{{"jc", 4}, {"jmin", 40}, {"jmax", 70}, {"s1", 37}, {"s2", 91}, {"s3", 18}, {"s4", 7},
                       {"h1", "1187452301-1187452399"}, {"h2", "2045128710-2045128790"},
                       {"h3", "3359021044-3359021101"}, {"h4", "4021877315-4021877388"}, {"i1", "<b 0x5d3a71e0c4><r 24>"}};
}

QString obfuscationLines()
{
    const QJsonObject values = obfuscationJson();
    QString text;
    for (auto it = values.begin(); it != values.end(); ++it) {
        QString key = it.key();
        key[0] = key[0].toUpper();
        text += key + " = " + (it.value().isString() ? it.value().toString() : QString::number(it.value().toInt())) + "\n";
    }
    return text;
}

struct KeyPair
{
    QString privateKey, publicKey;
};

KeyPair makeKeys()
{
    unsigned char secret[crypto_scalarmult_SCALARBYTES], open[crypto_scalarmult_BYTES];
    randombytes_buf(secret, sizeof secret);
    crypto_scalarmult_base(open, secret);
    return {QByteArray(reinterpret_cast<char*>(secret), sizeof secret).toBase64(),
            QByteArray(reinterpret_cast<char*>(open), sizeof open).toBase64()};
}

QString hexOf(const QString& base64)
{
    return QByteArray::fromBase64(base64.toLatin1()).toHex();
}

bool hasAddress(const QString& address)
{
    for (const QNetworkAddressEntry& entry : QNetworkInterface::interfaceFromName(QStringLiteral("velmora")).addressEntries())
        if (entry.ip().toString() == address)
            return true;
    return false;
}

QByteArray exchange(const QString& path, const QByteArray& request)
{
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(1000))
        return {};
    socket.write(request);
    QByteArray reply;
    while (!reply.endsWith("\n\n") && socket.waitForReadyRead(3000))
        reply += socket.readAll();
    return reply;
}

QCoro::Task<> filesPass()
{
    co_return;
}

QString builtLibrary()
{
    return qEnvironmentVariable("VELMORA_BINARY_DIR") + "/src/libVelmoraEngine.so";
}

// A child of `parent` running `program`, or 0.
qint64 childOf(qint64 parent, const QByteArray& program)
{
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile status(QStringLiteral("/proc/%1/status").arg(entry));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = status.readAll();
        if (text.startsWith("Name:\t" + program + "\n") && text.contains("\nPPid:\t" + QByteArray::number(parent) + "\n"))
            return entry.toLongLong();
    }
    return 0;
}

QByteArray networkNamespaceOf(const QString& process)
{
    char target[128] = {};
    const ssize_t size = ::readlink(qPrintable("/proc/" + process + "/ns/net"), target, sizeof target - 1);
    return size > 0 ? QByteArray(target, int(size)) : QByteArray();
}

// Processes whose network namespace is this one, by program name.
QList<qint64> processesHere(const QString& program)
{
    QList<qint64> found;
    const QByteArray ownSpace = networkNamespaceOf(QStringLiteral("self"));
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == program.toUtf8()
            && networkNamespaceOf(QString::number(pid)) == ownSpace)
            found << pid;
    }
    return found;
}

}

class TunnelE2eTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        if (sodium_init() < 0)
            QFAIL("libsodium");
        devserver::NodeEngineSetup setup;
        setup.program = qEnvironmentVariable("VELMORA_BINARY_DIR") + "/src/velmora-engine";
        setup.runDir = m_nodeRun.path();
        setup.tag = QString::number(QCoreApplication::applicationPid() % 1000000) + "e";
        setup.addresses = {QStringLiteral("10.66.0.1/16")};
        setup.obfuscation = obfuscationJson();
        QString error;
        m_node = devserver::NodeEngine::start(setup, &error);
        QVERIFY2(m_node, qPrintable(error));
        m_server = std::make_unique<test::ServerBehindNode>(m_node->namespaceName(),
                                                           QStringList{kServer + "/24"});
        QVERIFY2(m_server->ready(), qPrintable(m_server->error()));
        QVERIFY(m_server->inside([&] {
            m_udpServer.bind(QHostAddress(kServer), kUdpPort);
            m_tcpServer.listen(QHostAddress::AnyIPv4, kTcpPort);
        }));
        QVERIFY(m_udpServer.state() == QAbstractSocket::BoundState);
        QVERIFY(m_tcpServer.isListening());
        m_keys = makeKeys();
        QVERIFY(m_node->setPeer(m_keys.publicKey, {QStringLiteral("10.66.0.2/32")}));
        // The console's address on this side, as direct sharing gives it.
        QCOMPARE(test::run("ip", {"addr", "add", kConsole + "/32", "dev", "lo"}).exitCode, 0);
    }

    void init()
    {
        qputenv("VELMORA_RUN_DIR", m_run.path().toUtf8());
        qunsetenv("VELMORA_WIREGUARD_GO");
        m_control = std::make_unique<platform::LinuxServiceControl>(m_run.path());
    }

    void cleanup() { m_control->stopAndDelete(); }

    // The client routes addresses into the tunnel; a datagram and a connection reach the
    // server behind the node, which sees the node's address, and the answers come back.
    void carriesUdpAndTcpToTheServerBehindTheNode()
    {
        QVERIFY(bringUp(kServer + "/32"));
        QCOMPARE(QNetworkInterface::interfaceFromName("velmora").maximumTransmissionUnit(), 1280);
        QVERIFY2(log().contains("tunnel velmora up"), qPrintable(log()));

        const auto echoed = udpRoundTrip(QHostAddress::AnyIPv4, kServer);
        QCOMPARE(echoed, m_server->nodeSideAddress());

        QTcpSocket client;
        client.connectToHost(kServer, kTcpPort);
        QVERIFY2(client.waitForConnected(5000), qPrintable(client.errorString()));
        QVERIFY(m_tcpServer.waitForNewConnection(3000));
        std::unique_ptr<QTcpSocket> accepted(m_tcpServer.nextPendingConnection());
        QCOMPARE(accepted->peerAddress().toString(), m_server->nodeSideAddress());
        const QByteArray payload(20000, 'v'); // more than one packet of the tunnel's MTU
        client.write(payload);
        client.flush();
        QByteArray got;
        while (got.size() < payload.size() && accepted->waitForReadyRead(3000))
            got += accepted->readAll();
        QCOMPARE(got, payload);
    }

    // An address opened while the tunnel runs is carried only once the client has told the
    // engine; a protocol entry counts as its plain prefix.
    void liveOpenedAddressIsCarriedOnlyAfterSet()
    {
        QVERIFY(bringUp(QStringLiteral("10.66.0.1/32"))); // the server's address is not among the file's
        QCOMPARE(udpRoundTrip(QHostAddress::AnyIPv4, kServer), QString());

        const QByteArray set = "set=1\npublic_key=" + hexOf(m_node->publicKey()).toLatin1() + "\nallowed_ip=udp:" +
                               kServer.toLatin1() + "/32\n\n";
        QCOMPARE(exchange(socketPath(), set), QByteArray("errno=0\n\n"));
        QCOMPARE(udpRoundTrip(QHostAddress::AnyIPv4, kServer), m_server->nodeSideAddress());
        QVERIFY(exchange(socketPath(), "get=1\n\n").contains("\nallowed_ip=udp:" + kServer.toLatin1() + "/32\n"));

        // The client's contract: nothing is ever removed, an unknown peer is named as such.
        QCOMPARE(exchange(socketPath(), "set=1\npublic_key=" + QByteArray(64, '0') + "\nallowed_ip=8.8.8.8/32\n\n"),
                 QByteArray("errno=2\n\n"));
        QCOMPARE(exchange(socketPath(), "set=1\npublic_key=" + hexOf(m_node->publicKey()).toLatin1() +
                                            "\nreplace_allowed_ips=true\nallowed_ip=8.8.8.8/32\n\n"),
                 QByteArray("errno=22\n\n"));
        QCOMPARE(udpRoundTrip(QHostAddress::AnyIPv4, kServer), m_server->nodeSideAddress());
    }

    // A console behind the client is answered only while the node holds its address among
    // the peer's allowed IPs, as the backend's console allocation puts it there.
    void consoleIsAnsweredOnlyWhenAllocated()
    {
        QVERIFY(bringUp(kServer + "/32"));
        QCOMPARE(udpRoundTrip(QHostAddress(kConsole), kServer), QString());
        QVERIFY(m_node->setPeer(m_keys.publicKey, {"10.66.0.2/32", kConsole + "/32"}));
        QCOMPARE(udpRoundTrip(QHostAddress(kConsole), kServer), m_server->nodeSideAddress());
        QVERIFY(m_node->setPeer(m_keys.publicKey, {"10.66.0.2/32"}));
        QCOMPARE(udpRoundTrip(QHostAddress(kConsole), kServer), QString());
    }

    // The host keeps no rights once up; stopping it within the limit leaves no interface,
    // process, socket or route behind.
    void stopLeavesNothingBehind()
    {
        QVERIFY(bringUp(kServer + "/32"));
        QFile pidFile(m_control->pidFilePath());
        QVERIFY(pidFile.open(QIODevice::ReadOnly));
        const qint64 host = pidFile.readAll().trimmed().toLongLong();
        // The rights go right after the address shows.
        const auto capabilities = [host] {
            QFile status(QStringLiteral("/proc/%1/status").arg(host));
            return status.open(QIODevice::ReadOnly) ? status.readAll() : QByteArray();
        };
        QVERIFY2(QTest::qWaitFor([&] { return capabilities().contains("CapEff:\t0000000000000000"); }, 3000),
                 qPrintable(capabilities() + log()));
        QCOMPARE(processesHere("wireguard-go").size(), 1);
        QCOMPARE(QFileInfo(socketPath()).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), QFile::Permissions());

        QElapsedTimer stopping;
        stopping.start();
        m_control->stopAndDelete();
        QVERIFY(stopping.elapsed() < 10000);
        QVERIFY(!QNetworkInterface::interfaceFromName("velmora").isValid());
        QVERIFY(processesHere("wireguard-go").isEmpty());
        QVERIFY(!QFile::exists(socketPath()));
        QVERIFY(!test::run("ip", {"route"}).output.contains("velmora"));
        QVERIFY2(log().contains("tunnel velmora down"), qPrintable(log()));
    }

    // wireguard-go dying takes the tunnel with it: the host ends, the interface goes.
    void aDeadCarrierEndsTheHost()
    {
        QVERIFY(bringUp(kServer + "/32"));
        const auto carriers = processesHere("wireguard-go");
        QCOMPARE(carriers.size(), 1);
        ::kill(pid_t(carriers.first()), SIGKILL);
        QVERIFY(QTest::qWaitFor([&] { return !m_control->isRunning(); }, 5000));
        QVERIFY(!QNetworkInterface::interfaceFromName("velmora").isValid());
        QVERIFY2(log().contains("wireguard-go ended on its own"), qPrintable(log()));
    }

    // The probe brings its own tunnel up out of sight and measures the node's delay, made
    // with netem on the node's link.
    void probeMeasuresTheNodesDelay()
    {
        devserver::NodeConditions slow;
        slow.delayMs = 40;
        QVERIFY(m_node->applyConditions(slow));
        const QStringList before = test::run("ip", {"-o", "link"}).output.split('\n');
        EngineProbe probe(builtLibrary(), filesPass);
        // The best of a few: a busy machine can wake the tunnel's processes late.
        QList<int> measured;
        for (int trial = 0; trial < 3 && (measured.isEmpty() || *std::min_element(measured.begin(), measured.end()) > 45); ++trial) {
            const auto ms = test::runTask(probe.measure(config(kServer + "/32"), "10.66.0.1", 3s), 20s);
            QVERIFY(ms && *ms);
            measured << **ms;
        }
        QVERIFY(m_node->applyConditions({}));
        const int best = *std::min_element(measured.begin(), measured.end());
        QStringList texts;
        for (const int ms : measured)
            texts << QString::number(ms);
        qInfo("probe round trips over a 40 ms node delay: %s ms", qPrintable(texts.join(", ")));
        QVERIFY2(best >= 40 && best <= 45, qPrintable(QString::number(best)));
        QCOMPARE(test::run("ip", {"-o", "link"}).output.split('\n').size(), before.size());
        QVERIFY(!QNetworkInterface::interfaceFromName("velmora").isValid());
    }

    // A caller killed in the middle of a probe leaves none of the probe's processes behind.
    void probeDiesWithItsCaller()
    {
        const QString configPath = m_run.path() + "/probe.conf";
        QFile file(configPath);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(config(kServer + "/32").toUtf8());
        file.close();
        QProcess caller;
        caller.start("python3", {"-c", "import ctypes, sys\n"
                                       "lib = ctypes.CDLL(sys.argv[1])\n"
                                       "probe = lib.VelmoraEngineProbe\n"
                                       "probe.restype = ctypes.c_int32\n"
                                       "probe.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_uint32, ctypes.c_uint32]\n"
                                       "text = lambda s: s.encode('utf-16-le') + b'\\0\\0'\n"
                                       "print(probe(text(open(sys.argv[2]).read()), text('10.66.0.99'), 20000, 3))\n",
                                 builtLibrary(), configPath});
        QVERIFY(caller.waitForStarted());
        qint64 helper = 0, carrier = 0;
        QVERIFY(QTest::qWaitFor([&] {
            helper = childOf(caller.processId(), "velmora-engine");
            carrier = helper ? childOf(helper, "wireguard-go") : 0;
            return carrier != 0;
        }, 10000));
        ::kill(pid_t(caller.processId()), SIGKILL);
        caller.waitForFinished(3000);
        QVERIFY(QTest::qWaitFor([&] { return !QFile::exists(QStringLiteral("/proc/%1").arg(helper)) &&
                                             !QFile::exists(QStringLiteral("/proc/%1").arg(carrier)); }, 5000));
    }

    void refusedStartLeavesNothing_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("carrier");
        QTest::addColumn<QString>("logged");
        QTest::newRow("malformed file") << "[Interface]" << "[Interfaze]" << "" << "line 1: unknown section [Interfaze]";
        // A response padded to an initiation's length could not be told apart from one.
        QTest::newRow("obfuscation not applicable") << "S2 = 91" << "S2 = 93" << "" << "line 14: S2 makes a";
        QTest::newRow("no wireguard-go") << "" << "" << "/nonexistent/wireguard-go" << "wireguard-go is not installed";
    }

    void refusedStartLeavesNothing()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, carrier);
        QFETCH(QString, logged);
        if (!carrier.isEmpty())
            qputenv("VELMORA_WIREGUARD_GO", carrier.toUtf8());
        QString text = config(kServer + "/32");
        if (!from.isEmpty())
            text.replace(from, to);
        QVERIFY(!m_control->createAndStart(hostCommand(writeConfig(text))));
        QVERIFY(QTest::qWaitFor([&] { return !m_control->isRunning(); }, 10000));
        QVERIFY2(log().contains(logged), qPrintable(log()));
        QVERIFY(!QNetworkInterface::interfaceFromName("velmora").isValid());
        QVERIFY(processesHere("wireguard-go").isEmpty());
    }

private:
    QString config(const QString& allowed) const
    {
        return "[Interface]\nPrivateKey = " + m_keys.privateKey + "\nAddress = 10.66.0.2/16\nMTU = 1280\n" + obfuscationLines() +
               "\n[Peer]\nPublicKey = " + m_node->publicKey() + "\nEndpoint = " + m_node->endpoint() +
               "\nAllowedIPs = 10.66.0.1/32, " + allowed + "\nPersistentKeepalive = 25\n";
    }

    bool bringUp(const QString& allowed)
    {
        if (m_control->createAndStart(hostCommand(writeConfig(config(allowed)))))
            return false;
        if (!QTest::qWaitFor([] { return hasAddress("10.66.0.2"); }, 10000)) {
            qWarning("%s", qPrintable(log()));
            return false;
        }
        // The client routes the lease's addresses into the tunnel; the engine adds none.
        return test::run("ip", {"route", "replace", kServer + "/32", "dev", "velmora"}).exitCode == 0;
    }

    // One datagram from `source` to the server behind the node, echoed back: the address the
    // server saw it from, or empty when it never arrived or the answer never came back.
    QString udpRoundTrip(const QHostAddress& source, const QString& server)
    {
        QUdpSocket client;
        if (!client.bind(source, 0))
            return QStringLiteral("bind failed");
        QUdpSocket& answering = m_udpServer;
        const QByteArray payload = QByteArray::number(++m_sent) + " through the tunnel";
        client.writeDatagram(payload, QHostAddress(server), kUdpPort);
        QString seen;
        QElapsedTimer waited;
        waited.start();
        while (seen.isEmpty() && waited.elapsed() < 1500 && answering.waitForReadyRead(300)) {
            while (answering.hasPendingDatagrams()) {
                const QNetworkDatagram datagram = answering.receiveDatagram();
                if (datagram.data() != payload)
                    continue; // a late one of an earlier case
                seen = datagram.senderAddress().toString();
                answering.writeDatagram(datagram.makeReply(datagram.data()));
            }
        }
        if (seen.isEmpty() || !client.waitForReadyRead(3000))
            return {};
        return client.receiveDatagram().data() == payload ? seen : QString();
    }

    QString writeConfig(const QString& text)
    {
        const QString path = m_run.path() + "/velmora.conf";
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(text.toUtf8());
        return path;
    }

    static QString hostCommand(const QString& conf)
    {
        const QString exe = qEnvironmentVariable("VELMORA_BINARY_DIR") + "/src/velmora";
        return QStringLiteral("\"%1\" \"--velmora-engine-service\" \"%2\" \"velmora\"").arg(exe, conf);
    }

    QString socketPath() const { return m_run.path() + "/amneziawg/velmora.sock"; }

    QString log() const
    {
        QFile file(m_control->logFilePath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir m_run;
    QTemporaryDir m_nodeRun;
    std::unique_ptr<devserver::NodeEngine> m_node;
    std::unique_ptr<test::ServerBehindNode> m_server;
    QUdpSocket m_udpServer;
    QTcpServer m_tcpServer;
    KeyPair m_keys;
    int m_sent = 0;
    std::unique_ptr<platform::LinuxServiceControl> m_control;
};

VELMORA_E2E_MAIN(TunnelE2eTest)
#include "tunnel_e2e_test.moc"
