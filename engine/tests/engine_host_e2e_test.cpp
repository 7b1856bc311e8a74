// The executable as the engine's service host, started and stopped the way the Linux
// service control does it, in a network namespace of the test's own.
#include "platform/linux/linux_service_control.h"
#include "sample_config.h"
#include "support/coro_test.h"
#include "support/network_namespace.h"
#include "support/ping_once.h"
#include "support/udp_echo_server.h"

#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QNetworkInterface>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

// True once the interface named "velmora" carries the address; an interface that does not exist
// has no entries, so this stays false until the tunnel is up.
bool hasAddress(const QString& address)
{
    const QNetworkInterface tunnel = QNetworkInterface::interfaceFromName(QStringLiteral("velmora"));
    for (const QNetworkAddressEntry& entry : tunnel.addressEntries())
        if (entry.ip().toString() == address)
            return true;
    return false;
}

// Sends one control request and reads until the blank line that ends a reply or until a second
// passes with no data; empty when no connection is made within a second.
QByteArray exchange(const QString& path, const QByteArray& request)
{
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(1000))
        return {};
    socket.write(request);
    QByteArray reply;
    while (!reply.contains("\n\n") && socket.waitForReadyRead(1000))
        reply += socket.readAll();
    return reply;
}

}

class EngineHostE2eTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // Set before the service control is made, so the control socket lands under this test's
        // temporary folder, where socketPath below looks for it.
        qputenv("VELMORA_RUN_DIR", m_run.path().toUtf8());
        m_control = std::make_unique<platform::LinuxServiceControl>(m_run.path());
    }

    void cleanup()
    {
        // Runs after each test function, also one that failed midway.
        m_control->stopAndDelete();
    }

    void tunnelComesUpAnswersAndGoesAway()
    {
        test::UdpEchoServer node(60ms);
        const QString conf = writeConfig(engine::test::sampleConfig("127.0.0.1:" + std::to_string(node.port())));
        // A false result means creating and starting succeeded; the tunnel comes up afterwards, so
        // its address is polled for up to ten seconds.
        QVERIFY(!m_control->createAndStart(hostCommand(conf)));
        QVERIFY2(QTest::qWaitFor([] { return hasAddress("10.66.0.2"); }, 10000), qPrintable(log()));
        QCOMPARE(QNetworkInterface::interfaceFromName("velmora").maximumTransmissionUnit(), 1280);

        const QString socketPath = m_run.path() + "/amneziawg/velmora.sock";
        // Masking out owner read and write must leave nothing: group and others get no access to
        // the control socket.
        QCOMPARE(QFileInfo(socketPath).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ReadOwner | QFile::WriteOwner),
                 QFile::Permissions());

        const auto ms = test::runTask(test::pingOnce("10.66.0.2", "10.66.0.1")).value_or(std::nullopt);
        // The bounds follow the 60 ms handed to the echo server, and exactly one datagram must
        // have reached it.
        QVERIFY2(ms && *ms >= 60 && *ms < 300, qPrintable(log()));
        QCOMPARE(node.received(), 1);
        QVERIFY(!test::runTask(test::pingOnce("10.66.0.2", "10.77.0.1", 1)).value_or(std::nullopt)); // outside the tunnel's network: not carried
        QCOMPARE(node.received(), 1);

        QByteArray set = "set=1\npublic_key=" + QByteArray(engine::test::samplePeerHex) + "\nallowed_ip=8.8.4.4/32\n\n";
        QCOMPARE(exchange(socketPath, set), QByteArray("errno=0\n\n"));
        const QByteArray got = exchange(socketPath, "get=1\n\n");
        QVERIFY(got.startsWith("public_key=" + QByteArray(engine::test::samplePeerHex) + "\n"));
        QVERIFY(got.contains("\nallowed_ip=34.1.2.0/24\n"));
        QVERIFY(got.contains("\nallowed_ip=8.8.4.4/32\n"));
        QVERIFY(got.endsWith("errno=0\n\n"));

        // Stopping must remove the interface and the socket file and leave the tunnel's end in the
        // log.
        m_control->stopAndDelete();
        QVERIFY(!QNetworkInterface::interfaceFromName("velmora").isValid());
        QVERIFY(!QFile::exists(socketPath));
        QVERIFY2(log().contains("tunnel velmora down"), qPrintable(log()));
    }

    void malformedFileIsRefusedWithoutInterface()
    {
        // The sample starts with "[Interface]", 11 characters, so this misspells its first line.
        const QString conf = writeConfig(engine::test::sampleConfig().replace(0, 11, "[Interfaze]"));
        QVERIFY(!m_control->createAndStart(hostCommand(conf)));
        QVERIFY(QTest::qWaitFor([&] { return log().contains("refused configuration"); }, 5000));
        QVERIFY2(log().contains("line 1: unknown section [Interfaze]"), qPrintable(log()));
        QVERIFY(!QNetworkInterface::interfaceFromName("velmora").isValid());
    }

private:
    QString writeConfig(const std::string& text)
    {
        const QString path = m_run.path() + "/velmora.conf";
        QFile file(path);
        // One temporary folder serves every test function, so the file is truncated rather than
        // appended to.
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(QByteArray::fromStdString(text));
        return path;
    }

    static QString hostCommand(const QString& conf)
    {
        const QString exe = qEnvironmentVariable("VELMORA_BINARY_DIR") + "/src/velmora";
        // Each part is quoted, making one command line for the service control.
        return QStringLiteral("\"%1\" \"--velmora-engine-service\" \"%2\" \"velmora\"").arg(exe, conf);
    }

    QString log() const
    {
        QFile file(m_control->logFilePath());
        // Empty while the log file cannot be opened, for instance before the service has written
        // it.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir m_run;
    std::unique_ptr<platform::LinuxServiceControl> m_control;
};

VELMORA_E2E_MAIN(EngineHostE2eTest)
#include "engine_host_e2e_test.moc"
