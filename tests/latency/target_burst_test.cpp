#include "latency/ping_summary.h"
#include "latency/target_burst.h"
#include "support/coro_test.h"
#include "support/fake_runner.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QSet>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

using namespace velmora;
using namespace std::chrono_literals;

using MaybeInt = std::optional<int>;
using Readings = QList<PingReading>;
Q_DECLARE_METATYPE(MaybeInt)

namespace {

PingTarget target(PingMethod method, quint16 port = 0, std::optional<QString> payload = std::nullopt)
{
    PingTarget t;
    t.address = QStringLiteral("127.0.0.1");
    t.protocol = QStringLiteral("udp");
    t.port = port;
    t.network = QStringLiteral("127.0.0.0/8");
    t.method = method;
    t.payload = payload;
    return t;
}

// A shorter pace than the real burst keeps the tests quick; the shape stays the same.
BurstTiming quick()
{
    BurstTiming timing;
    timing.interval = 60ms;
    timing.slowInterval = 80ms;
    timing.udpLimit = 150ms;
    timing.tcpLimit = 500ms;
    return timing;
}

// UDP peer on loopback: echoes, answers with other bytes, or stays silent; records who asked.
class UdpPeer : public QObject
{
public:
    enum class Mode { echo, other, silent };
    explicit UdpPeer(Mode mode) : mode(mode)
    {
        QVERIFY(socket.bind(QHostAddress::LocalHost, 0));
        connect(&socket, &QUdpSocket::readyRead, this, [this] {
            while (socket.hasPendingDatagrams()) {
                const QNetworkDatagram d = socket.receiveDatagram();
                received.append(d.data());
                senders.insert(d.senderPort());
                if (stopAnsweringAfter >= 0 && received.size() > stopAnsweringAfter)
                    continue;
                if (this->mode == Mode::echo)
                    socket.writeDatagram(d.data(), d.senderAddress(), d.senderPort());
                else if (this->mode == Mode::other)
                    socket.writeDatagram("pong", d.senderAddress(), d.senderPort());
            }
        });
    }
    quint16 port() const { return socket.localPort(); }
    Mode mode;
    int stopAnsweringAfter = -1;
    QUdpSocket socket;
    QList<QByteArray> received;
    QSet<quint16> senders;
};

QString reply(int seq, const char* ms)
{
    return QStringLiteral("64 bytes from 127.0.0.1: icmp_seq=%1 ttl=64 time=%2 ms\n").arg(seq).arg(QLatin1String(ms));
}

}

class TargetBurstTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void staggerIsTruncatedToMicroseconds()
    {
        const BurstTiming timing;
        QCOMPARE(timing.stagger(0), 0us);
        QCOMPARE(timing.stagger(1), 41666us);
        QCOMPARE(timing.stagger(5), 208333us);
    }

    void icmpIsSixRunsOfFourAtOnce()
    {
        test::FakeRunner fake;
        QElapsedTimer clock;
        clock.start();
        QList<qint64> startedAt;
        fake.on("ping", ".*", [&](const CommandRequest&) {
            startedAt.append(clock.elapsed());
            return CommandResult{1, reply(1, "30") + reply(2, "32") + reply(4, "31")};
        });
        fake.after(100ms);
        const auto readings = test::runTask(measureTarget(fake.runner(), target(PingMethod::icmp), {}));
        QVERIFY(readings);
        QCOMPARE(readings->size(), 6);
        for (const PingReading& r : *readings)
            QCOMPARE(r.text(), QStringLiteral("PingReading(attempts: 4, samples: [30, 32, 31], implausible: 0)"));
        QCOMPARE(fake.calls().size(), 6);
        QCOMPARE(fake.calls().first().arguments, (QStringList{"-c", "4", "-W", "1", "127.0.0.1"}));
        // All six are running before the first one ends, started about 42 ms apart.
        QVERIFY2(startedAt.last() >= 200 && startedAt.last() < 300, qPrintable(QString::number(startedAt.last())));
        QVERIFY(clock.elapsed() < 450);
    }

    void tcpIsTwelveSingleConnectReadings()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        const auto readings = test::runTask(measureTarget(CommandRunner::system(), target(PingMethod::tcp, server.serverPort()), {}, quick()));
        QVERIFY(readings);
        QCOMPARE(readings->size(), 12);
        for (const PingReading& r : *readings) {
            QCOMPARE(r.attempts(), 1);
            QCOMPARE(r.samples().size(), 1);
            QVERIFY(r.samples().first() >= 1); // a 0 ms loopback connect counts as 1 here
        }
    }

    void udpEchoTargetGetsSixStreamsOfItsOwnSockets()
    {
        UdpPeer peer(UdpPeer::Mode::echo);
        const auto readings = test::runTask(measureTarget(CommandRunner::system(), target(PingMethod::udp, peer.port()), {}, quick()));
        QVERIFY(readings);
        QCOMPARE(readings->size(), 6);
        int attempts = 0;
        for (const PingReading& r : *readings) {
            QCOMPARE(r.attempts(), 5);
            QCOMPARE(r.samples().size(), 5);
            attempts += r.attempts();
        }
        QCOMPARE(attempts, 30);
        QCOMPARE(peer.received.size(), 30);
        QCOMPARE(peer.senders.size(), 6);
        // The first prober goes on counting after phase 1.
        QVERIFY(peer.received.contains("velmora-ping:5"));
        QCOMPARE(peer.received.count("velmora-ping:1"), 6);
    }

    void udpTargetThatDoesNotEchoGetsOneSlowStream()
    {
        UdpPeer peer(UdpPeer::Mode::other);
        const auto readings = test::runTask(measureTarget(CommandRunner::system(), target(PingMethod::udp, peer.port(), "0a0b"), {}, quick()));
        QVERIFY(readings);
        QCOMPARE(readings->size(), 1);
        QCOMPARE(readings->first().attempts(), 7);
        QCOMPARE(readings->first().samples().size(), 7);
        QCOMPARE(peer.senders.size(), 1);
    }

    void silentUdpTargetIsOneReadingOfThreeLosses()
    {
        UdpPeer peer(UdpPeer::Mode::silent);
        const auto readings = test::runTask(measureTarget(CommandRunner::system(), target(PingMethod::udp, peer.port()), {}, quick()));
        QVERIFY(readings);
        QCOMPARE(readings->size(), 1);
        QCOMPARE(readings->first().text(), QStringLiteral("PingReading(attempts: 3, samples: [], implausible: 0)"));
    }

    void representativeValue_data()
    {
        QTest::addColumn<Readings>("readings");
        QTest::addColumn<MaybeInt>("expected");
        QTest::newRow("medians of full readings") << Readings{PingReading(4, {10, 11, 12}), PingReading(4, {40, 41, 42, 43}),
                                                              PingReading(4, {20, 21, 22}), PingReading(1, {900})}
                                                  << MaybeInt{21};
        QTest::newRow("one full reading: all samples instead")
            << Readings{PingReading(4, {10, 11, 12}), PingReading(2, {90, 91})} << MaybeInt{12};
        QTest::newRow("single connects") << Readings{PingReading(1, {5}), PingReading(1, {}), PingReading(1, {7})} << MaybeInt{7};
        QTest::newRow("nothing answered") << Readings{PingReading(3, {})} << MaybeInt{};
    }
    void representativeValue()
    {
        QFETCH(Readings, readings);
        QFETCH(MaybeInt, expected);
        TargetMeasurement m;
        m.readings = readings;
        QCOMPARE(m.representative(), expected);
    }

    void beforeConnectTakesTheFirstTargetThatAnswers()
    {
        UdpPeer silent(UdpPeer::Mode::silent);
        UdpPeer echo(UdpPeer::Mode::echo);
        const QList<PingTarget> targets{target(PingMethod::udp, silent.port()), target(PingMethod::udp, echo.port()),
                                        target(PingMethod::udp, echo.port())};
        int fetches = 0;
        TargetSource source = [&]() -> QCoro::Task<QList<PingTarget>> {
            ++fetches;
            co_return targets;
        };
        const auto m = test::runTask(measureBeforeConnect(CommandRunner::system(), source, [] { return false; }, quick()));
        QVERIFY(m && *m);
        QCOMPARE((*m)->target.port, int(echo.port()));
        QVERIFY((*m)->representative().has_value());
        QCOMPARE(fetches, 1);
    }

    void beforeConnectWithoutAnswersGivesTheFirstEmptyMeasurement()
    {
        UdpPeer a(UdpPeer::Mode::silent);
        UdpPeer b(UdpPeer::Mode::silent);
        const QList<PingTarget> targets{target(PingMethod::udp, a.port()), target(PingMethod::udp, b.port())};
        TargetSource source = [&]() -> QCoro::Task<QList<PingTarget>> { co_return targets; };
        const auto m = test::runTask(measureBeforeConnect(CommandRunner::system(), source, {}, quick()));
        QVERIFY(m && *m);
        QCOMPARE((*m)->target.port, int(a.port()));
        QVERIFY(!(*m)->hasSamples());

        TargetSource none = []() -> QCoro::Task<QList<PingTarget>> { co_return QList<PingTarget>(); };
        const auto empty = test::runTask(measureBeforeConnect(CommandRunner::system(), none, {}, quick()));
        QVERIFY(empty);
        QVERIFY(!*empty);
    }

    void connectingDuringAUdpBurstStopsIt()
    {
        UdpPeer peer(UdpPeer::Mode::echo);
        const QList<PingTarget> targets{target(PingMethod::udp, peer.port())};
        TargetSource source = [&]() -> QCoro::Task<QList<PingTarget>> { co_return targets; };
        bool connected = false;
        BurstTiming timing;
        timing.interval = 100ms; // five steps would take 0.5 s
        QTimer::singleShot(150ms, [&] { connected = true; });
        QElapsedTimer clock;
        clock.start();
        const auto m = test::runTask(measureBeforeConnect(CommandRunner::system(), source, [&] { return connected; }, timing));
        QVERIFY(m);
        QVERIFY(!*m);
        QVERIFY2(clock.elapsed() < 350, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(peer.received.size() < 30);

        int fetches = 0;
        TargetSource counted = [&]() -> QCoro::Task<QList<PingTarget>> {
            ++fetches;
            co_return targets;
        };
        const auto already = test::runTask(measureBeforeConnect(CommandRunner::system(), counted, [] { return true; }));
        QVERIFY(already && !*already);
        QCOMPARE(fetches, 0);
    }
};

QTEST_GUILESS_MAIN(TargetBurstTest)
#include "target_burst_test.moc"
