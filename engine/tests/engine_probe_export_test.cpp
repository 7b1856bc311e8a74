// The probe export of the built library, loaded by path as the client loads it.
#include "sample_config.h"
#include "support/udp_echo_server.h"

#include <QElapsedTimer>
#include <QLibrary>
#include <QTest>
#include <unistd.h>

using namespace std::chrono_literals;
using Probe = int32_t (*)(const char16_t*, const char16_t*, uint32_t, uint32_t);

class EngineProbeExportTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Loads the built library by path, resolves the probe export and checks that the service
    // export exists too.
    void initTestCase()
    {
        m_library.setFileName(qEnvironmentVariable("VELMORA_BINARY_DIR") + "/src/libVelmoraEngine.so");
        QVERIFY2(m_library.load(), qPrintable(m_library.errorString()));
        m_probe = reinterpret_cast<Probe>(m_library.resolve("VelmoraEngineProbe"));
        QVERIFY(m_probe);
        QVERIFY(m_library.resolve("VelmoraEngineService"));
    }

    // Nothing answers at the endpoint: −1 once the limit (and the time to bring the private
    // tunnel up) has passed, and the endpoint saw the handshake's datagrams.
    void silentEndpointGivesNegativeWithinTheLimit()
    {
        if (::geteuid() != 0)
            QSKIP("the probe's private network namespace needs root");
        velmora::test::UdpEchoServer node;
        node.setAnswering(false);
        const QString config = QString::fromStdString(velmora::engine::test::sampleConfig("127.0.0.1:" + std::to_string(node.port())));
        QElapsedTimer timer;
        timer.start();
        // A 600 ms limit with 3 attempts must give -1, and the elapsed time must lie between 550
        // and 3000 ms.
        QCOMPARE(probe(config, "10.66.0.1", 600, 3), -1);
        QVERIFY2(timer.elapsed() >= 550 && timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));
        // Retried until it holds or the retry timeout passes.
        QTRY_VERIFY(node.received() > 0);
    }

    void refusesBadInput_data()
    {
        QTest::addColumn<QString>("config");
        QTest::addColumn<QString>("target");
        const QString good = QString::fromStdString(velmora::engine::test::sampleConfig());
        // A malformed MTU, a target that is not an address, and both strings empty.
        QTest::newRow("malformed config") << QString(good).replace("MTU        = 1280", "MTU = many") << "10.66.0.1";
        QTest::newRow("target") << good << "gateway";
        QTest::newRow("empty") << QString() << QString();
    }

    void refusesBadInput()
    {
        QFETCH(QString, config);
        QFETCH(QString, target);
        QElapsedTimer timer;
        timer.start();
        // Each bad input gives -1 well inside 500 ms although the limit is 2000 ms, so it is
        // refused without waiting out the limit.
        QCOMPARE(probe(config, target, 2000, 3), -1);
        QVERIFY(timer.elapsed() < 500);
    }

private:
    int32_t probe(const QString& config, const QString& target, uint32_t limit, uint32_t attempts)
    {
        // Passes the UTF-16 buffers of the two QStrings, which live until the call returns.
        return m_probe(reinterpret_cast<const char16_t*>(config.utf16()), reinterpret_cast<const char16_t*>(target.utf16()), limit, attempts);
    }

    QLibrary m_library;
    Probe m_probe = nullptr;
};

QTEST_GUILESS_MAIN(EngineProbeExportTest)
#include "engine_probe_export_test.moc"
