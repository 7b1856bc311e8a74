/*
 * Tests for ping measurement. measureWith turns a series of probe answers into a PingReading,
 * while measure, tcpConnectTime and tcpConnectSample run against a QTcpServer the test opens on
 * loopback. For ICMP each answer is a sample. For TCP, an answer of 2 ms or less, zero included,
 * is counted as implausible instead, and an empty answer is lost. Median works over samples only,
 * so a reading made of nothing but implausible answers has no median.
 */
#include "latency/ping_probe.h"
#include "latency/ping_summary.h"
#include "latency/tcp_connect_time.h"
#include "support/coro_test.h"

#include <QTcpServer>
#include <QTest>

using namespace velmora;
using namespace std::chrono_literals;

using MaybeInt = std::optional<int>;
using Answers = QList<std::optional<int>>;
Q_DECLARE_METATYPE(MaybeInt)

namespace {

// Hands out the scripted answers one per call.
ProbeOnce scripted(Answers answers)
{
    // The queue is shared, so every copy of the returned ProbeOnce consumes the same list; once it
    // is empty, each further call answers nothing.
    auto queue = std::make_shared<Answers>(std::move(answers));
    return [queue]() -> QCoro::Task<std::optional<int>> {
        std::optional<int> next;
        if (!queue->isEmpty())
            next = queue->takeFirst();
        co_return next;
    };
}

}

class PingProbeTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void measureSortsAnswers_data()
    {
        QTest::addColumn<bool>("tcp");
        QTest::addColumn<Answers>("answers");
        QTest::addColumn<QString>("reading");
        QTest::addColumn<MaybeInt>("median");
        QTest::newRow("icmp: every answer is a sample")
            << false << Answers{1, 2, std::nullopt, 30} << "PingReading(attempts: 4, samples: [1, 2, 30], implausible: 0)" << MaybeInt{2};
        // 1 and 2 are implausible, 3 is kept and the empty answer is lost: 4 attempts, 1 sample, 2
        // implausible, 1 lost.
        QTest::newRow("tcp: 2 ms or less is implausible")
            << true << Answers{1, 2, 3, std::nullopt} << "PingReading(attempts: 4, samples: [3], implausible: 2)" << MaybeInt{3};
        QTest::newRow("tcp: raw zero is implausible too")
            << true << Answers{0, 45} << "PingReading(attempts: 2, samples: [45], implausible: 1)" << MaybeInt{45};
        QTest::newRow("tcp: a local filter answering every connect")
            << true << Answers{1, 1, 1} << "PingReading(attempts: 3, samples: [], implausible: 3)" << MaybeInt{};
    }
    void measureSortsAnswers()
    {
        QFETCH(bool, tcp);
        QFETCH(Answers, answers);
        QFETCH(QString, reading);
        QFETCH(MaybeInt, median);
        // The attempt count equals the script length, so each scripted answer is used once.
        const auto result = test::runTask(measureWith(int(answers.size()), tcp, scripted(answers)));
        QVERIFY(result);
        QCOMPARE(result->text(), reading);
        QCOMPARE(velmora::median(*result), median);
        // Only empty answers count as lost; implausible ones do not.
        QCOMPARE(result->lost(), int(answers.count(std::nullopt)));
    }

    void tcpConnectOnLoopbackIsImplausibleInMeasure()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        PingProbe probe;
        probe.host = "127.0.0.1";
        probe.port = server.serverPort();
        probe.icmp = false;
        probe.attempts = 3;
        const auto reading = test::runTask(measure(CommandRunner::system(), probe));
        QVERIFY(reading);
        QCOMPARE(reading->attempts(), 3);
        // Against a listening server, each attempt is expected to be either implausible or a
        // sample.
        QCOMPARE(reading->implausible() + int(reading->samples().size()), 3);
        // When loopback connects take longer than 2 ms they become samples, and the median check
        // is skipped.
        if (reading->implausible() != 3)
            QSKIP("this machine's loopback connects took longer than 2 ms");
        QCOMPARE(median(*reading), MaybeInt{});
    }

    void tcpConnectTimeForms()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        const auto raw = test::runTask(tcpConnectTime("127.0.0.1", server.serverPort(), 2s));
        // The outer optional is the task result and the inner one the connect time; both must be
        // present on an accepting server.
        QVERIFY(raw && *raw);
        QVERIFY(**raw >= 0 && **raw < 1000);
        const auto sample = test::runTask(tcpConnectSample("127.0.0.1", server.serverPort()));
        QVERIFY(sample && *sample);
        // The sample form is asserted to be at least 1, while the raw form above may be 0.
        QVERIFY(**sample >= 1);
    }

    void refusedConnectIsNoSampleAndDoesNotWaitTheLimit()
    {
        quint16 closedPort = 0;
        {
            QTcpServer server;
            QVERIFY(server.listen(QHostAddress::LocalHost));
            // The server is destroyed when the block ends, leaving a port that refuses
            // connections.
            closedPort = server.serverPort();
        }
        QElapsedTimer clock;
        clock.start();
        const auto result = test::runTask(tcpConnectTime("127.0.0.1", closedPort, 5s));
        QVERIFY(result);
        QCOMPARE(*result, MaybeInt{});
        // A refused connect has to come back well under the 5 s limit rather than wait it out.
        QVERIFY(clock.elapsed() < 2000);
    }

    void baselineProbeShape()
    {
        const PingProbe probe = internetBaselineProbe();
        QCOMPARE(probe.host, QStringLiteral("8.8.8.8"));
        QCOMPARE(probe.port, quint16(53));
        QVERIFY(!probe.icmp);
        QCOMPARE(probe.attempts, 3);
        QCOMPARE(probe.timeLimit, 2000ms);
    }
};

QTEST_GUILESS_MAIN(PingProbeTest)
#include "ping_probe_test.moc"
