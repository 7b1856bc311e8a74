#include "latency/udp_pinger.h"
#include "support/coro_test.h"

#include <QCoroTimer>
#include <QNetworkDatagram>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

using namespace velmora;
using namespace std::chrono_literals;

using MaybeInt = std::optional<int>;
Q_DECLARE_METATYPE(MaybeInt)

namespace {

// A UDP peer on loopback whose answers the test scripts: by default an echo endpoint that
// sends every datagram back unchanged.
class ScriptedPeer : public QObject
{
public:
    using Answer = std::function<void(ScriptedPeer&, const QNetworkDatagram&)>;

    ScriptedPeer()
    {
        QVERIFY(m_socket.bind(QHostAddress::LocalHost, 0));
        connect(&m_socket, &QUdpSocket::readyRead, this, [this] {
            while (m_socket.hasPendingDatagrams()) {
                const QNetworkDatagram datagram = m_socket.receiveDatagram();
                received.append(datagram.data());
                if (answer)
                    answer(*this, datagram);
            }
        });
    }

    quint16 port() const { return m_socket.localPort(); }
    void send(const QByteArray& bytes, const QNetworkDatagram& to, std::chrono::milliseconds after = 0ms)
    {
        const QHostAddress address = to.senderAddress();
        const quint16 port = to.senderPort();
        QTimer::singleShot(after, this, [this, bytes, address, port] { m_socket.writeDatagram(bytes, address, port); });
    }

    static Answer echo(std::chrono::milliseconds after = 0ms)
    {
        return [after](ScriptedPeer& peer, const QNetworkDatagram& d) { peer.send(d.data(), d, after); };
    }

    QList<QByteArray> received;
    Answer answer = echo();

private:
    QUdpSocket m_socket;
};

}

class UdpPingerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void payloadFromTargetText_data()
    {
        QTest::addColumn<std::optional<QString>>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("echo");
        const QByteArray fallback("velmora-ping");
        QTest::newRow("hex bytes") << std::optional<QString>("0a0b0c") << QByteArray("\x0a\x0b\x0c", 3) << false;
        QTest::newRow("upper-case hex") << std::optional<QString>("FFfe") << QByteArray("\xff\xfe", 2) << false;
        QTest::newRow("not hex") << std::optional<QString>("zz") << fallback << true;
        QTest::newRow("odd length") << std::optional<QString>("abc") << fallback << true;
        QTest::newRow("empty") << std::optional<QString>("") << fallback << true;
        QTest::newRow("none") << std::optional<QString>() << fallback << true;
        QTest::newRow("spaces are not hex") << std::optional<QString>("0a 0b") << fallback << true;
        QTest::newRow("other digits") << std::optional<QString>(QStringLiteral("\u0661\u0662")) << fallback << true;
    }
    void payloadFromTargetText()
    {
        QFETCH(std::optional<QString>, text);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, echo);
        const UdpPayload payload = UdpPayload::fromText(text);
        QCOMPARE(payload.bytes, bytes);
        QCOMPARE(payload.echo, echo);
    }

    void echoModeNumbersItsProbes()
    {
        ScriptedPeer peer;
        peer.answer = ScriptedPeer::echo(20ms);
        UdpPinger pinger("127.0.0.1", peer.port(), std::nullopt);
        QVERIFY(pinger.echoMode());
        QVERIFY(!pinger.isBound());
        for (int i = 1; i <= 3; ++i) {
            const auto result = test::runTask(pinger.probe());
            QVERIFY(result && *result);
            QVERIFY2(**result >= 20 && **result < 500, qPrintable(QString::number(**result)));
        }
        QCOMPARE(peer.received, (QList<QByteArray>{"velmora-ping:1", "velmora-ping:2", "velmora-ping:3"}));
        QCOMPARE(pinger.lastReplyEchoed(), std::optional<bool>(true));
        QVERIFY(pinger.isBound());
    }

    void hexPayloadIsSentAsIsAndAnyReplyCounts()
    {
        ScriptedPeer peer;
        peer.answer = [](ScriptedPeer& p, const QNetworkDatagram& d) { p.send("pong", d); };
        UdpPinger pinger("127.0.0.1", peer.port(), QStringLiteral("0a0b0c"));
        QVERIFY(!pinger.echoMode());
        const auto result = test::runTask(pinger.probe());
        QVERIFY(result && *result);
        QCOMPARE(peer.received, (QList<QByteArray>{QByteArray("\x0a\x0b\x0c", 3)}));
        QCOMPARE(pinger.lastReplyEchoed(), std::optional<bool>(false));
    }

    void lateEchoOfAnEarlierProbeIsIgnored()
    {
        // Probe 3 gets no answer in time; its echo turns up while probe 4 waits, and only
        // probe 4's own echo, 80 ms later, completes probe 4.
        ScriptedPeer peer;
        peer.answer = [](ScriptedPeer& p, const QNetworkDatagram& d) {
            if (d.data() == "velmora-ping:3")
                return;
            if (d.data() == "velmora-ping:4") {
                p.send("velmora-ping:3", d);
                p.send("velmora-ping:4", d, 80ms);
                return;
            }
            p.send(d.data(), d);
        };
        UdpPinger pinger("127.0.0.1", peer.port(), std::nullopt);
        QVERIFY(test::runTask(pinger.probe()).value_or(std::nullopt));
        QVERIFY(test::runTask(pinger.probe()).value_or(std::nullopt));
        const auto third = test::runTask(pinger.probe(150ms));
        QVERIFY(third);
        QCOMPARE(*third, MaybeInt{});
        const auto fourth = test::runTask(pinger.probe());
        QVERIFY(fourth && *fourth);
        QVERIFY2(**fourth >= 80, qPrintable(QString::number(**fourth)));
    }

    void repliesFromAnotherPortDoNotCount()
    {
        ScriptedPeer target;
        target.answer = {};
        ScriptedPeer stranger;
        target.answer = [&stranger](ScriptedPeer&, const QNetworkDatagram& d) { stranger.send(d.data(), d); };
        UdpPinger pinger("127.0.0.1", target.port(), std::nullopt);
        const auto result = test::runTask(pinger.probe(200ms));
        QVERIFY(result);
        QCOMPARE(*result, MaybeInt{});
        QCOMPARE(target.received.size(), 1);
    }

    void closedProberNeverBindsOrSends()
    {
        ScriptedPeer peer;
        UdpPinger pinger("127.0.0.1", peer.port(), std::nullopt);
        pinger.close();
        const auto result = test::runTask(pinger.probe());
        QVERIFY(result);
        QCOMPARE(*result, MaybeInt{});
        QVERIFY(!pinger.isBound());
        QTest::qWait(50);
        QVERIFY(peer.received.isEmpty());
    }

    void closeEndsAPendingProbeAtOnce()
    {
        ScriptedPeer peer;
        peer.answer = {};
        UdpPinger pinger("127.0.0.1", peer.port(), std::nullopt);
        QTimer::singleShot(50ms, &pinger, [&pinger] { pinger.close(); });
        QElapsedTimer clock;
        clock.start();
        const auto result = test::runTask(pinger.probe(5s));
        QVERIFY(result);
        QCOMPARE(*result, MaybeInt{});
        QVERIFY(clock.elapsed() < 1000);
    }

    void hostNameIsNoSample()
    {
        UdpPinger pinger("localhost", 9, std::nullopt);
        const auto result = test::runTask(pinger.probe(200ms));
        QVERIFY(result);
        QCOMPARE(*result, MaybeInt{});
    }
};

QTEST_GUILESS_MAIN(UdpPingerTest)
#include "udp_pinger_test.moc"
