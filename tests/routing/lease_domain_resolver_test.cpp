/*
 * Checks resolveLeaseDomains and isTunnelableAddress against a fake lookup coroutine that records
 * each name it is asked and can delay its answer, plus one run against the system resolver. The
 * fake's function() gives resolveLeaseDomains a callable bound to the fake, so the fake must
 * outlive the task that runTask drives. The tests check which names are looked up, the sorted /32
 * prefixes that come back once the duplicates and the untunnelable addresses are dropped, the one
 * summary line handed to the log callback, and that lookups overlap in time.
 */
#include "routing/lease_domain_resolver.h"
#include "routing/tunnel_address_filter.h"
#include "support/coro_test.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QHash>
#include <QTest>

using namespace velmora;
using namespace velmora::test;
using namespace std::chrono_literals;

namespace {

struct FakeResolver
{
    // Keyed by the exact name asked; value() gives an empty list for any name not listed, so such
    // a name simply resolves to nothing.
    QHash<QString, QStringList> answers;
    // At zero the lookup answers without suspending; above zero every lookup sleeps this long
    // before answering.
    std::chrono::milliseconds delay{0};
    // Appended before any delay, in call order, so a test can see which names reached the lookup
    // at all.
    QStringList asked;

    QCoro::Task<QStringList> lookup(QString name)
    {
        asked.append(name);
        if (delay.count() > 0)
            co_await QCoro::sleepFor(delay);
        co_return answers.value(name);
    }

    HostLookup function()
    {
        // The lambda captures this, so it is only valid while this FakeResolver lives.
        return [this](QString name) { return lookup(std::move(name)); };
    }
};

}

class LeaseDomainResolverTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void onlyExactNamesAreResolved()
    {
        FakeResolver resolver;
        resolver.answers["LOGIN.game.test"] = {"203.0.113.10", "203.0.113.11"};
        QStringList log;
        const auto prefixes = runTask(resolveLeaseDomains({"*.cdn.game.test", "LOGIN.game.test"},
                                                          [&](const QString& line) { log.append(line); },
                                                          resolver.function()));
        // The wildcard pattern never reaches the lookup, and the exact name is passed with its
        // case unchanged.
        QCOMPARE(resolver.asked, QStringList{"LOGIN.game.test"});
        QCOMPARE(prefixes.value(), QStringList({"203.0.113.10/32", "203.0.113.11/32"}));
        // One line for the whole call, carrying 1 name, 2 addresses and the 1 pattern that was not
        // resolved.
        QCOMPARE(log, QStringList{"1 دامنه روی این دستگاه باز شد — 2 نشانی (+1 الگو)"});
    }

    void addressesAreDistinctSortedAsTextWithoutLoopback()
    {
        FakeResolver resolver;
        resolver.answers["a.test"] = {"9.9.9.9", "127.0.0.1", "11.0.0.2"};
        resolver.answers["b.test"] = {"11.0.0.2", "100.1.1.1", "127.5.5.5"};
        QStringList log;
        const auto prefixes = runTask(resolveLeaseDomains({"a.test", "b.test", "silent.test"},
                                                          [&](const QString& line) { log.append(line); },
                                                          resolver.function()));
        QCOMPARE(prefixes.value(), QStringList({"100.1.1.1/32", "11.0.0.2/32", "9.9.9.9/32"}));
        QCOMPARE(log, QStringList{"3 دامنه روی این دستگاه باز شد — 3 نشانی"});
    }

    // A resolver on the local network answers these lookups: its private, link-local and
    // multicast answers, and the tunnel's own endpoint, never go into the tunnel.
    void onlyAddressesTheTunnelMayCarryAreKept()
    {
        FakeResolver resolver;
        resolver.answers["a.test"] = {"192.168.1.1", "10.0.0.2", "172.20.1.1", "169.254.1.1", "224.0.0.251",
                                      "203.0.113.9", "198.51.100.4", "0.1.2.3", "255.255.255.255"};
        QStringList log;
        const auto prefixes = runTask(resolveLeaseDomains({"a.test"}, [&](const QString& line) { log.append(line); },
                                                          resolver.function(), "203.0.113.9"));
        QCOMPARE(prefixes.value(), QStringList({"198.51.100.4/32"}));
        QCOMPARE(log, QStringList{"1 دامنه روی این دستگاه باز شد — 1 نشانی"});
    }

    void tunnelableAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("tunnelable");
        QTest::newRow("public") << "198.51.100.4" << true;
        QTest::newRow("ten") << "10.1.2.3" << false;
        QTest::newRow("172.16") << "172.16.0.1" << false;
        QTest::newRow("172.32 is public") << "172.32.0.1" << true;
        QTest::newRow("192.168") << "192.168.0.1" << false;
        QTest::newRow("link-local") << "169.254.10.10" << false;
        QTest::newRow("loopback") << "127.0.0.1" << false;
        QTest::newRow("this network") << "0.0.0.0" << false;
        QTest::newRow("multicast") << "239.255.255.250" << false;
        QTest::newRow("broadcast") << "255.255.255.255" << false;
        QTest::newRow("the endpoint") << "203.0.113.9" << false;
        // Only the endpoint's exact address is excluded, not its neighbours.
        QTest::newRow("beside the endpoint") << "203.0.113.10" << true;
        QTest::newRow("not an address") << "example.test" << false;
        // Leading zeros make the text unparseable here, so the address is refused.
        QTest::newRow("leading zeros") << "198.051.100.4" << false;
    }

    void tunnelableAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, tunnelable);
        QCOMPARE(isTunnelableAddress(address, QStringLiteral("203.0.113.9")), tunnelable);
    }

    void namesAreResolvedSideBySide()
    {
        FakeResolver resolver;
        resolver.delay = 300ms;
        resolver.answers["a.test"] = {"192.0.2.1"};
        resolver.answers["c.test"] = {"192.0.2.3"};
        QElapsedTimer timer;
        timer.start();
        const auto prefixes = runTask(resolveLeaseDomains({"a.test", "b.test", "c.test"}, {}, resolver.function()));
        // Each of the three lookups sleeps 300 ms, so done one after another they would take about
        // 900 ms; finishing under 600 ms shows they overlap. b.test has no answer and adds
        // nothing.
        QVERIFY(timer.elapsed() < 600);
        QCOMPARE(prefixes.value(), QStringList({"192.0.2.1/32", "192.0.2.3/32"}));
    }

    void noNamesNoLine()
    {
        QStringList log;
        const auto prefixes = runTask(resolveLeaseDomains({}, [&](const QString& line) { log.append(line); }));
        QVERIFY(prefixes.value().isEmpty());
        QVERIFY(log.isEmpty());
        // Patterns only: nothing to resolve, but the line is written.
        runTask(resolveLeaseDomains({"*.a.test", "*.b.test"}, [&](const QString& line) { log.append(line); }));
        // Patterns are counted but not resolved, so the line reports 0 names and 0 addresses and
        // carries the pattern count.
        QCOMPARE(log, QStringList{"0 دامنه روی این دستگاه باز شد — 0 نشانی (+2 الگو)"});
    }

    void systemResolverGivesIPv4Only()
    {
        // Names the system answers without asking the network.
        const auto local = runTask(systemLookupIPv4("localhost"));
        QVERIFY(local.value().contains("127.0.0.1"));
        for (const QString& address : local.value())
            QVERIFY(!address.contains(':'));
        const auto prefixes = runTask(resolveLeaseDomains({"localhost", "192.0.2.10"}, {}));
        QCOMPARE(prefixes.value(), QStringList{"192.0.2.10/32"});
    }
};

QTEST_GUILESS_MAIN(LeaseDomainResolverTest)
#include "lease_domain_resolver_test.moc"
