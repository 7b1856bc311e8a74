// What the lease book tells the real nodes: each client key's addresses on its route.
#include "lease_book.h"
#include "seed_reader.h"

#include <QJsonObject>
#include <QTest>

using namespace velmora::devserver;

namespace {

QJsonObject tunnelSeed()
{
    const QJsonObject obfuscation{{"jc", 4}, {"jmin", 40}, {"jmax", 70}, {"s1", 37}, {"s2", 91}, {"s3", 18}, {"s4", 7},
                                  {"h1", "100-200"}, {"h2", "300-400"}, {"h3", "500-600"}, {"h4", "700-800"}, {"i1", "<r 8>"}};
    return QJsonObject{{"pool", "10.70.0.0/16"}, {"renewAfterSeconds", 60}, {"obfuscation", obfuscation}};
}

}

class LeasePeerWatchTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        m_now = QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);
        m_book = std::make_unique<LeaseBook>([this] { return m_now; });
        m_book->loadSeed(SeedReader(tunnelSeed(), QStringLiteral("tunnel"), m_now));
        m_events.clear();
        m_book->setPeerWatch({[this](const TunnelLeaseRecord& lease, const QStringList& allowed) {
                                  m_events << lease.clientPublicKey + " " + lease.nodeId + " " + allowed.join(',');
                              },
                              [this](const TunnelLeaseRecord& lease) { m_events << lease.clientPublicKey + " " + lease.nodeId + " gone"; }});
    }

    // A lease's address, then its console allocation, become its peer's allowed IPs; the
    // release takes them back.
    void leaseAndConsoleFollowThePeer()
    {
        TunnelLeaseRecord& lease = grant("key-a", "de-fra");
        QCOMPARE(m_book->allocateConsole(lease, QStringLiteral("10.66.3.3")), (10u << 24) | (66u << 16) | (3u << 8) | 3u);
        m_book->releaseConsole(lease);
        m_book->release(lease.id);
        QCOMPARE(m_events, QStringList({"key-a de-fra 10.70.0.2/32", "key-a de-fra 10.70.0.2/32,10.66.3.3/32",
                                        "key-a de-fra 10.70.0.2/32", "key-a de-fra gone"}));
    }

    // Two leases of one key on one route share the peer: dropping one keeps the other's address.
    void oneKeyOnTwoLeasesKeepsThePeer()
    {
        TunnelLeaseRecord& first = grant("key-a", "de-fra");
        grant("key-a", "de-fra");
        grant("key-a", "tr-ist");
        m_book->release(first.id);
        QCOMPARE(m_events.last(), QStringLiteral("key-a de-fra 10.70.0.3/32"));
    }

    // An expired lease is dropped from its node at the next look at the book.
    void expiryDropsThePeer()
    {
        grant("key-a", "de-fra");
        m_now = m_now.addSecs(3 * 60 + 1);
        QCOMPARE(m_book->activeCount(), 0);
        QCOMPARE(m_events.last(), QStringLiteral("key-a de-fra gone"));
    }

private:
    TunnelLeaseRecord& grant(const QString& key, const QString& node)
    {
        return m_book->grant(QStringLiteral("account"), QStringLiteral("c-%1").arg(++m_connections), QStringLiteral("game"), node,
                             QString(), key, QStringLiteral("198.18.1.2:51820"), QStringLiteral("server-key"));
    }

    QDateTime m_now;
    std::unique_ptr<LeaseBook> m_book;
    QStringList m_events;
    int m_connections = 0;
};

QTEST_GUILESS_MAIN(LeasePeerWatchTest)
#include "lease_peer_watch_test.moc"
