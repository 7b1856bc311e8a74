/*
 * Checks the ICMP ping helpers. readPingTime takes one reply time from Windows, localized and
 * iputils output. readPingReplies turns output into a fixed-length series. pingOnceIcmp and
 * pingSeriesIcmp run "ping" through a FakeRunner, so the tests can check the arguments and time
 * limits they build. pingHost takes the median of single attempts. A last test runs the real
 * program on loopback and skips when echoes cannot be sent.
 */
#include "latency/icmp_ping.h"
#include "latency/ping_probe.h"
#include "support/coro_test.h"
#include "support/fake_runner.h"

#include <QTest>

using namespace velmora;
using namespace std::chrono_literals;

using MaybeInt = std::optional<int>;
using Replies = QList<std::optional<int>>;
// Registers optional<int> so it can be a QTest data column.
Q_DECLARE_METATYPE(MaybeInt)

namespace {

// An iputils reply line: %1 is the sequence number and %2 the time text.
const QString kLinuxReply = QStringLiteral("64 bytes from 10.9.0.1: icmp_seq=%1 ttl=64 time=%2 ms\n");
// Its "time 0ms" has no '=' and must not be read as a reply.
const QString kLinuxSummaryLost =
    QStringLiteral("\n--- 10.9.0.1 ping statistics ---\n1 packets transmitted, 0 received, 100% packet loss, time 0ms\n");

}

class IcmpPingTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void replyTimeIsRead_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<MaybeInt>("expected");
        // "<1ms" reads as 1, not 0.
        QTest::newRow("below one millisecond") << "Reply from 10.9.0.1: bytes=32 time<1ms TTL=64" << MaybeInt{1};
        // A decimal comma is accepted, and 12.5 rounds up to 13.
        QTest::newRow("decimal comma, half rounds away from zero") << "Antwort von 10.9.0.1: Bytes=32 Zeit=12,5ms TTL=64" << MaybeInt{13};
        QTest::newRow("whole milliseconds") << "Reply from 10.9.0.1: bytes=32 time=12ms TTL=64" << MaybeInt{12};
        QTest::newRow("iputils with a space before ms") << kLinuxReply.arg(1).arg("23.4") << MaybeInt{23};
        // 0.041 would round to 0; the reader raises it to 1, so a reply is never 0 ms.
        QTest::newRow("zero is raised to one") << kLinuxReply.arg(1).arg("0.041") << MaybeInt{1};
        QTest::newRow("upper case MS") << "Reply: TIME=8MS" << MaybeInt{8};
        QTest::newRow("first reply wins") << "time=5ms\ntime=9ms" << MaybeInt{5};
        // A lost echo gives no value.
        QTest::newRow("lost echo: the summary's time is no reply") << kLinuxSummaryLost << MaybeInt{};
        QTest::newRow("unreachable") << "Reply from 10.0.0.5: Destination host unreachable." << MaybeInt{};
        QTest::newRow("empty") << "" << MaybeInt{};
    }
    void replyTimeIsRead()
    {
        QFETCH(QString, output);
        QFETCH(MaybeInt, expected);
        QCOMPARE(readPingTime(output), expected);
    }

    void seriesTakesOnlyTtlLinesAndPads()
    {
        // Three replies and one time-out out of four; the statistics line is no reply.
        const QString output = QStringLiteral("PING 10.9.0.1 (10.9.0.1) 56(84) bytes of data.\n")
                               + kLinuxReply.arg(1).arg("20.1") + kLinuxReply.arg(2).arg("22.6")
                               + QStringLiteral("From 10.9.0.9 icmp_seq=3 Destination Host Unreachable\n")
                               + kLinuxReply.arg(4).arg("19.5")
                               + QStringLiteral("rtt min/avg/max/mdev = 19.5/20.7/22.6/1.2 ms\n");
        // Only reply lines count, in output order, not by sequence number. 20.1→20, 22.6→23, the
        // unreachable line is skipped, 19.5→20, and the series is padded with an empty slot up to
        // 4.
        QCOMPARE(readPingReplies(output, 4), (Replies{20, 23, 20, std::nullopt}));
        // Windows line ends and more replies than asked for.
        const QString windows = QStringLiteral("Reply from 1.2.3.4: bytes=32 time=7ms TTL=55\r\n").repeated(3);
        // \r\n endings are handled and the third reply is cut off at the count of 2.
        QCOMPARE(readPingReplies(windows, 2), (Replies{7, 7}));
    }

    void onceUsesThePlatformArgumentsAndLimit()
    {
        test::FakeRunner fake;
        // The ".*" pattern lets this rule answer any ping call.
        fake.on("ping", ".*", CommandResult{0, kLinuxReply.arg(1).arg("12.5")});
        const auto result = test::runTask(pingOnceIcmp(fake.runner(), "10.9.0.1", QStringLiteral("10.9.0.2"), 2000ms));
        QVERIFY(result);
        QCOMPARE(*result, MaybeInt{13});
        QCOMPARE(fake.calls().size(), 1);
        const CommandRequest call = fake.calls().first();
        // One echo, a 2 s wait from the 2000 ms limit, and the -I source address before the
        // target. The overall run limit is 3000 ms, a second above the wait.
        QCOMPARE(call.arguments, (QStringList{"-c", "1", "-W", "2", "-I", "10.9.0.2", "10.9.0.1"}));
        QCOMPARE(call.timeLimit, std::optional<std::chrono::milliseconds>(3000ms));
    }

    void onceFailureOrTimeOutIsNoSample()
    {
        test::FakeRunner fake;
        // Exit code -1 means the run failed; its text holds "time=3 ms" yet gives no sample. With
        // no source the -I pair is left out, and 1000 ms becomes -W 1.
        fake.on("ping", ".*", CommandResult{-1, "ping did not finish within 2000 ms: time=3 ms"});
        const auto result = test::runTask(pingOnceIcmp(fake.runner(), "10.9.0.1", std::nullopt, 1000ms));
        QVERIFY(result);
        QCOMPARE(*result, MaybeInt{});
        QCOMPARE(fake.calls().first().arguments, (QStringList{"-c", "1", "-W", "1", "10.9.0.1"}));
    }

    void seriesOfFourWithThreeRepliesIsAReadingOfFourAttempts()
    {
        test::FakeRunner fake;
        // This rule only answers a call asking for four echoes. Exit code 1 with some replies is
        // still read.
        fake.on("ping", "-c\n4\n", CommandResult{1, kLinuxReply.arg(1).arg("30") + kLinuxReply.arg(3).arg("31")
                                                        + kLinuxReply.arg(4).arg("29")});
        const auto replies = test::runTask(pingSeriesIcmp(fake.runner(), "10.9.0.1", 4));
        QVERIFY(replies);
        // Replies for sequences 1, 3 and 4 fill the first three slots, and the fourth is empty.
        QCOMPARE(*replies, (Replies{30, 31, 29, std::nullopt}));
        const CommandRequest call = fake.calls().first();
        QCOMPARE(call.arguments, (QStringList{"-c", "4", "-W", "1", "10.9.0.1"}));
        // Four one-second echoes get a 10 s limit for the whole run.
        QCOMPARE(call.timeLimit, std::optional<std::chrono::milliseconds>(10s));
    }

    void seriesThatCouldNotRunIsAllEmpty()
    {
        test::FakeRunner fake; // no rule: the program is "missing"
        const auto replies = test::runTask(pingSeriesIcmp(fake.runner(), "10.9.0.1", 3));
        QVERIFY(replies);
        // A run that never happens still gives one empty slot per attempt.
        QCOMPARE(*replies, (Replies{std::nullopt, std::nullopt, std::nullopt}));
    }

    void pingHostIsTheMedianOfItsAttempts()
    {
        test::FakeRunner fake;
        // Each once rule answers one call in turn: 40 ms, lost, 20 ms.
        fake.once("ping", ".*", CommandResult{0, kLinuxReply.arg(1).arg("40")});
        fake.once("ping", ".*", CommandResult{1, kLinuxSummaryLost});
        fake.once("ping", ".*", CommandResult{0, kLinuxReply.arg(1).arg("20")});
        const auto value = test::runTask(pingHost(fake.runner(), "10.9.0.1", QStringLiteral("10.9.0.2")));
        QVERIFY(value);
        // The lost attempt is left out, and of [20, 40] the upper middle is taken.
        QCOMPARE(*value, MaybeInt{40}); // [20, 40]: the upper middle
        QCOMPARE(fake.calls().size(), 3);
        for (const CommandRequest& call : fake.calls())
            QCOMPARE(call.arguments, (QStringList{"-c", "1", "-W", "2", "-I", "10.9.0.2", "10.9.0.1"}));
    }

    // The real program on loopback: iputils output is read as the pattern expects.
    void realPingOnLoopback()
    {
        const auto value = test::runTask(pingGatewayOnce(CommandRunner::system(), "127.0.0.1"));
        QVERIFY(value);
        if (!*value)
            QSKIP("ping cannot send echoes here (no permission for ICMP sockets)");
        QVERIFY(**value >= 1 && **value < 1000);
    }
};

QTEST_GUILESS_MAIN(IcmpPingTest)
#include "icmp_ping_test.moc"
