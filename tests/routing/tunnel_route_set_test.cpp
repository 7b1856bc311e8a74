#include "routing/ipv4_range.h"
#include "routing/tunnel_route_set.h"

#include <QRandomGenerator>
#include <QTest>
#include <bitset>

using namespace velmora;

namespace {

// Sets only the four prefix lists and leaves every other lease field at its default, so each row
// states just the lists it exercises.
TunnelLease leaseWith(const QStringList& allowed, const QStringList& udp, const QStringList& tcp, const QStringList& excluded)
{
    TunnelLease lease;
    lease.allowedIps = allowed;
    lease.udpAllowedIps = udp;
    lease.tcpAllowedIps = tcp;
    lease.excludedIps = excluded;
    return lease;
}

// The addresses of the model space 10.0.0.0/22 that a list of blocks covers.
constexpr quint32 kBase = 0x0A000000;
constexpr int kSpace = 1024;
using AddressSet = std::bitset<kSpace>;

void cover(AddressSet& set, const Ipv4Range& range, bool on)
{
    for (quint64 a = std::max<quint64>(range.first, kBase); a <= range.last && a < kBase + kSpace; ++a)
        set[a - kBase] = on;
}

// The fewest CIDR blocks that cover exactly the set within the block [start, start + size).
int fewestBlocks(const AddressSet& set, int start, int size)
{
    // Counts the set addresses in the aligned block. None needs no block and all needs one.
    // Otherwise the two aligned halves are solved apart, because any CIDR block inside this one
    // lies wholly in one half. Example with size 4 and bits 0 to 2 set: half 0..1 gives 1, half
    // 2..3 gives 1 + 0, total 2.
    int count = 0;
    for (int i = start; i < start + size; ++i)
        count += set[i];
    if (count == 0)
        return 0;
    if (count == size)
        return 1;
    return fewestBlocks(set, start, size / 2) + fewestBlocks(set, start + size / 2, size / 2);
}

QString randomPrefix(QRandomGenerator& random, int shortest)
{
    // bounded's upper end is exclusive, so lengths run from shortest to 32; the address is drawn
    // anywhere in the space and is not masked to the length.
    const int length = random.bounded(shortest, 33);
    const quint32 address = kBase + random.bounded(kSpace);
    return dottedIPv4(address) + QLatin1Char('/') + QString::number(length);
}

}

class TunnelRouteSetTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row gives the four lease lists, the extras, the exact route texts in order, and
    // plainCount. The rows show plainCount as the size of the list built from allowedIps and the
    // kept extras, ignoring the udp and tcp lists. In the udp row, one allowed prefix plus one
    // extra gives 2.
    void compose_data()
    {
        QTest::addColumn<QStringList>("allowed");
        QTest::addColumn<QStringList>("udp");
        QTest::addColumn<QStringList>("tcp");
        QTest::addColumn<QStringList>("excluded");
        QTest::addColumn<QStringList>("extras");
        QTest::addColumn<QStringList>("routeSet");
        QTest::addColumn<int>("plainCount");

        QTest::newRow("excluded network drops an extra inside it")
            << QStringList{"1.1.1.0/24"} << QStringList{} << QStringList{} << QStringList{"10.0.0.0/8"}
            << QStringList{"10.1.1.1/32", "8.8.8.8/32"} << QStringList{"1.1.1.0/24", "8.8.8.8/32"} << 2;
        QTest::newRow("excluded half cuts the extra to the other half")
            << QStringList{} << QStringList{} << QStringList{} << QStringList{"1.2.3.128/25"}
            << QStringList{"1.2.3.0/24"} << QStringList{"1.2.3.0/25"} << 1;
        QTest::newRow("neighbours merge when exclusions miss them")
            << QStringList{} << QStringList{} << QStringList{} << QStringList{"9.9.9.9/32"}
            << QStringList{"1.2.3.5/32", "1.2.3.4/32"} << QStringList{"1.2.3.4/31"} << 1;
        // An exclusion list that parses to nothing still turns filtering on, so the extras are
        // merged just as with a real exclusion.
        QTest::newRow("unparsable exclusions still switch filtering on")
            << QStringList{} << QStringList{} << QStringList{} << QStringList{"junk"}
            << QStringList{"1.2.3.5/32", "1.2.3.4/32"} << QStringList{"1.2.3.4/31"} << 1;
        QTest::newRow("no exclusions: extras as given, order kept, no slash passes")
            << QStringList{"1.1.1.0/24"} << QStringList{} << QStringList{} << QStringList{}
            << QStringList{"8.8.8.8/32", "1.2.3.4", "1.2.3.5/32"}
            << QStringList{"1.1.1.0/24", "8.8.8.8/32", "1.2.3.4", "1.2.3.5/32"} << 4;
        QTest::newRow("with exclusions an extra without slash is dropped")
            << QStringList{} << QStringList{} << QStringList{} << QStringList{"10.0.0.0/8"}
            << QStringList{"1.2.3.4", "8.8.8.8/32"} << QStringList{"8.8.8.8/32"} << 1;
        QTest::newRow("exclusion in the middle splits a range")
            << QStringList{} << QStringList{} << QStringList{} << QStringList{"1.2.3.64/26"}
            << QStringList{"1.2.3.0/24"} << QStringList{"1.2.3.0/26", "1.2.3.128/25"} << 2;
        // Exclusions filter only the extras; the lease's allowed prefix stays even though it is
        // excluded in full.
        QTest::newRow("exclusions never cut the lease's own prefixes")
            << QStringList{"10.0.0.0/8"} << QStringList{} << QStringList{} << QStringList{"10.0.0.0/8"}
            << QStringList{"10.9.9.9/32"} << QStringList{"10.0.0.0/8"} << 1;
        QTest::newRow("repeated texts kept once")
            << QStringList{"8.8.8.8/32", "1.1.1.0/24", "8.8.8.8/32"} << QStringList{} << QStringList{} << QStringList{}
            << QStringList{"8.8.8.8/32", "9.9.9.9/32", "9.9.9.9/32"}
            << QStringList{"8.8.8.8/32", "1.1.1.0/24", "9.9.9.9/32"} << 3;
        QTest::newRow("udp prefixes replace the plain ones")
            << QStringList{"9.9.9.0/24"} << QStringList{"5.6.7.0/24"} << QStringList{} << QStringList{}
            << QStringList{"8.8.8.8/32"} << QStringList{"udp:5.6.7.0/24", "8.8.8.8/32"} << 2;
        QTest::newRow("udp then tcp then extras")
            << QStringList{} << QStringList{"5.6.7.0/24", "5.6.7.0/24"} << QStringList{"7.7.7.0/24"}
            << QStringList{"7.0.0.0/8"} << QStringList{"7.7.7.7/32", "8.8.8.8/32"}
            << QStringList{"udp:5.6.7.0/24", "tcp:7.7.7.0/24", "8.8.8.8/32"} << 1;
        QTest::newRow("tcp alone is the protocol form")
            << QStringList{"9.9.9.0/24"} << QStringList{} << QStringList{"7.7.7.0/24"} << QStringList{}
            << QStringList{} << QStringList{"tcp:7.7.7.0/24"} << 1;
        QTest::newRow("everything less a half leaves the other half")
            << QStringList{} << QStringList{} << QStringList{} << QStringList{"0.0.0.0/1"}
            << QStringList{"0.0.0.0/0"} << QStringList{"128.0.0.0/1"} << 1;
        QTest::newRow("top address survives")
            << QStringList{} << QStringList{} << QStringList{} << QStringList{"255.255.255.254/32"}
            << QStringList{"255.255.255.254/31"} << QStringList{"255.255.255.255/32"} << 1;
        QTest::newRow("everything excluded leaves only the lease")
            << QStringList{"1.1.1.0/24"} << QStringList{} << QStringList{} << QStringList{"0.0.0.0/0"}
            << QStringList{"8.8.8.8/32", "1.1.1.1/32"} << QStringList{"1.1.1.0/24"} << 1;
    }
    void compose()
    {
        QFETCH(QStringList, allowed);
        QFETCH(QStringList, udp);
        QFETCH(QStringList, tcp);
        QFETCH(QStringList, excluded);
        QFETCH(QStringList, extras);
        QFETCH(QStringList, routeSet);
        QFETCH(int, plainCount);
        const TunnelLease lease = leaseWith(allowed, udp, tcp, excluded);
        QCOMPARE(TunnelRouteSet::compose(lease, extras), routeSet);
        QCOMPARE(TunnelRouteSet::plainCount(lease, extras), plainCount);
    }

    void filteredExtrasMatchAnAddressSetModel()
    {
        QRandomGenerator random(20240305);
        for (int round = 0; round < 400; ++round) {
            QStringList extras;
            QStringList excluded;
            AddressSet expected;
            // Zero to six extras of length 22 to 32, each marked in the model before any exclusion
            // is applied.
            for (int i = random.bounded(0, 7); i > 0; --i) {
                extras << randomPrefix(random, 22);
                cover(expected, *Ipv4Range::fromPrefix(extras.last()), true);
            }
            // On average one round in four adds a bare address. At least one exclusion always
            // follows, so filterExtras has to drop it, which is why it is left out of the model.
            if (random.bounded(4) == 0)
                extras << "10.0.0.1"; // no length: dropped once anything is excluded
            for (int i = random.bounded(1, 5); i > 0; --i) {
                excluded << randomPrefix(random, 21);
            }
            // Cleared only after every extra is marked, so the model is the union of the extras
            // minus the union of the exclusions, whatever order they were drawn in.
            for (const QString& cut : excluded)
                cover(expected, *Ipv4Range::fromPrefix(cut), false);

            const QStringList blocks = TunnelRouteSet::filterExtras(extras, excluded);
            const QString context = "extras " + extras.join(' ') + " excluded " + excluded.join(' ') + " gave "
                + blocks.join(' ');

            AddressSet got;
            // One past the previous block's end, held in 64 bits so a block ending at the top
            // address cannot wrap it. Each block has to start at or after it, so the blocks come
            // sorted and disjoint.
            quint64 previousEnd = 0;
            for (const QString& block : blocks) {
                const auto range = Ipv4Range::fromPrefix(block);
                QVERIFY2(range, qPrintable(context));
                // A block is aligned when rebuilding its text from its first address and its own
                // length gives the same text, so no host bits sit below the prefix.
                QVERIFY2(dottedIPv4(range->first) + block.mid(block.indexOf('/')) == block,
                         qPrintable("block not aligned: " + context));
                QVERIFY2(range->first >= previousEnd, qPrintable("blocks out of order or overlapping: " + context));
                QVERIFY2(range->first >= kBase && range->last < kBase + kSpace, qPrintable(context));
                previousEnd = quint64(range->last) + 1;
                cover(got, *range, true);
            }
            QVERIFY2(got == expected, qPrintable("covered addresses differ: " + context));
            QVERIFY2(blocks.size() == fewestBlocks(expected, 0, kSpace), qPrintable("not the fewest blocks: " + context));
        }
    }

    void routesEverythingTrimsEntries_data()
    {
        QTest::addColumn<QStringList>("allowed");
        QTest::addColumn<bool>("everything");
        QTest::newRow("plain") << QStringList{"1.1.1.0/24", "0.0.0.0/0"} << true;
        QTest::newRow("spaces around") << QStringList{" 0.0.0.0/0\t"} << true;
        QTest::newRow("two halves are not the text") << QStringList{"0.0.0.0/1", "128.0.0.0/1"} << false;
        QTest::newRow("empty") << QStringList{} << false;
    }
    void routesEverythingTrimsEntries()
    {
        QFETCH(QStringList, allowed);
        QFETCH(bool, everything);
        QCOMPARE(routesEverything(leaseWith(allowed, {}, {}, {})), everything);
    }
};

QTEST_GUILESS_MAIN(TunnelRouteSetTest)
#include "tunnel_route_set_test.moc"
