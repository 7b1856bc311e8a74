// Relayed queries' own sockets: one per query, each on its own port, reported again after a
// stranger's datagram, and a burst larger than the ready sockets still answered in full.
#include "routing/datagram_socket.h"
#include "routing/dns_message.h"
#include "routing/upstream_relay.h"
#include "support/coro_test.h"

#include <QSet>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

using namespace velmora;
using namespace velmora::test;
using namespace std::chrono_literals;

namespace {

// Answers every query with the query itself after `answer` is called, recording the port
// each query came from.
class EchoUpstream : public QObject
{
public:
    EchoUpstream()
    {
        m_socket.bind(QHostAddress::LocalHost, 0);
        m_socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 1 << 20);
        connect(&m_socket, &QUdpSocket::readyRead, this, [this] {
            while (m_socket.hasPendingDatagrams()) {
                QByteArray query(int(m_socket.pendingDatagramSize()), Qt::Uninitialized);
                QHostAddress from;
                quint16 port = 0;
                m_socket.readDatagram(query.data(), query.size(), &from, &port);
                ports.append(port);
                if (onQuery)
                    onQuery(query, from, port);
                else
                    m_socket.writeDatagram(query, from, port);
            }
        });
    }

    quint16 port() const { return m_socket.localPort(); }
    void send(const QByteArray& datagram, const QHostAddress& to, quint16 port) { m_socket.writeDatagram(datagram, to, port); }

    QList<quint16> ports;
    std::function<void(const QByteArray&, const QHostAddress&, quint16)> onQuery;

private:
    QUdpSocket m_socket;
};

// Parameters, unlike a lambda's captures, live in the coroutine's frame.
QCoro::Task<> relayCounting(QByteArray query, quint16 port, int* answered)
{
    const std::optional<QByteArray> answer = co_await relayToUpstream(query, QHostAddress::LocalHost, port, 3s);
    if (answer == query)
        ++*answered;
}

}

class UpstreamRelayTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void onlyTheUpstreamsAnswerToTheQuestionCounts_data()
    {
        QTest::addColumn<bool>("fromAnotherSocket");
        QTest::addColumn<QString>("forgedName");
        QTest::newRow("another local socket, same ID and question") << true << "a.game.test";
        QTest::newRow("the upstream, another question") << false << "b.game.test";
    }

    void onlyTheUpstreamsAnswerToTheQuestionCounts()
    {
        QFETCH(bool, fromAnotherSocket);
        QFETCH(QString, forgedName);
        EchoUpstream upstream;
        QUdpSocket forger;
        QVERIFY(forger.bind(QHostAddress::LocalHost, 0));
        const QByteArray query = dns::buildQuery(0x4321, QStringLiteral("a.game.test"));
        QByteArray forged = dns::buildQuery(0x4321, forgedName);
        forged[2] = char(0x81);
        forged[3] = char(0x80);
        // The forgery lands first; the upstream's own answer comes a little later.
        upstream.onQuery = [&](const QByteArray& asked, const QHostAddress& from, quint16 port) {
            if (fromAnotherSocket)
                forger.writeDatagram(forged, from, port);
            else
                upstream.send(forged, from, port);
            QTimer::singleShot(150ms, &upstream, [&upstream, asked, from, port] { upstream.send(asked, from, port); });
        };
        const auto answer = runTask(relayToUpstream(query, QHostAddress::LocalHost, upstream.port(), 2s), 4s);
        QVERIFY(answer);
        QVERIFY(answer->has_value());
        QCOMPARE(**answer, query);
    }

    void anAnswerAfterAStrangerIsStillSeen()
    {
        EchoUpstream upstream;
        // The stranger is read first and dropped; the answer comes once the relay waits again.
        upstream.onQuery = [&](const QByteArray& query, const QHostAddress& from, quint16 port) {
            upstream.send(dns::buildQuery(0x9999, QStringLiteral("stranger.test")), from, port);
            QTimer::singleShot(150ms, &upstream, [&upstream, query, from, port] { upstream.send(query, from, port); });
        };
        const QByteArray query = dns::buildQuery(0x1234, QStringLiteral("a.game.test"));
        const auto answer = runTask(relayToUpstream(query, QHostAddress::LocalHost, upstream.port(), 2s), 4s);
        QVERIFY(answer);
        QVERIFY(answer->has_value());
        QCOMPARE(**answer, query);
    }

    void aBurstIsAnsweredFromAPortPerQuery()
    {
        DatagramSocket::prepareFresh();
        EchoUpstream upstream;
        // More than are kept ready: the rest are opened on the spot.
        constexpr int kQueries = 200;
        int answered = 0;
        for (int n = 0; n < kQueries; ++n)
            relayCounting(dns::buildQuery(quint16(n + 1), QStringLiteral("q%1.other.test").arg(n)), upstream.port(), &answered);
        QVERIFY(waitUntil([&] { return answered == kQueries; }, 5s));
        QCOMPARE(upstream.ports.size(), kQueries);
        const QSet<quint16> distinct(upstream.ports.begin(), upstream.ports.end());
        QCOMPARE(distinct.size(), kQueries);
    }
};

QTEST_GUILESS_MAIN(UpstreamRelayTest)
#include "upstream_relay_test.moc"
