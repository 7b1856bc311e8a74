// What the development world serves, read from a seed: game networks, names and the direct
// link's conditions, and the seeds it refuses.
#include "world_plan.h"

#include <QFile>
#include <QTest>

using namespace velmora::devserver;

// Runs each world plan test on seed bytes passed to WorldPlan::fromSeed, which returns an empty
// value and fills the error text on failure.
class WorldPlanTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void theCommittedSeedServesEveryGame()
    {
        // The seed path comes from the build as the VELMORA_DEVSERVER_DEFAULT_SEED definition.
        QFile file(QStringLiteral(VELMORA_DEVSERVER_DEFAULT_SEED));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QString error;
        const auto plan = WorldPlan::fromSeed(file.readAll(), &error);
        QVERIFY2(plan, qPrintable(error));
        // Networks are stored as prefix text; a single address in the world names shows up as a
        // /32.
        QVERIFY(plan->networks.contains(QStringLiteral("198.51.100.0/28")));
        QVERIFY(plan->networks.contains(QStringLiteral("34.1.2.3/32")));
        QVERIFY(plan->direct.delayMs > 0);
    }

    void plans_data()
    {
        QTest::addColumn<QByteArray>("seed");
        QTest::addColumn<QStringList>("networks");
        QTest::addColumn<QStringList>("names"); // "domain=address"
        // The column holds only a substring of the message, so a test stays valid if the rest of
        // the wording changes.
        QTest::addColumn<QString>("error");     // a part of it; empty: read

        // The outer object's closing brace is left off; the row adds it.
        const QByteArray game = R"({"games": [{"pingTargets": [{"network": "198.51.100.16/28"}],
            "routes": {"allowedIps": ["udp:203.0.113.0/28", "198.51.100.16/28"], "domains": ["*.dust.example", "dust.example"]}}])";
        QTest::newRow("targets and routes, names on the first network's first host")
            << QByteArray(game + "}") << QStringList{"198.51.100.16/28", "203.0.113.0/28"}
            << QStringList{"dust.example=198.51.100.17", "dust.example=198.51.100.17"} << QString();
        // Each world name adds its address as a /32 network; game names come before outside names.
        QTest::newRow("world names answer on their own address")
            << QByteArray(R"({"world": {"gameNames": {"play.x.example": "34.1.2.3"}, "outsideNames": {"example.org": "93.184.216.34"},
                             "direct": {"delayMs": 90, "lossPercent": 1}}})")
            << QStringList{"34.1.2.3/32", "93.184.216.34/32"}
            << QStringList{"play.x.example=34.1.2.3", "example.org=93.184.216.34"} << QString();
        // The error names the path of the bad entry.
        QTest::newRow("a name without an address") << QByteArray(R"({"world": {"outsideNames": {"example.org": "nowhere"}}})")
                                                   << QStringList() << QStringList() << QStringLiteral("outsideNames.example.org");
        // 33 is over IPv4's 32 prefix bits; the error quotes the network text.
        QTest::newRow("a network that is no prefix") << QByteArray(R"({"games": [{"pingTargets": [{"network": "198.51.100.0/33"}]}]})")
                                                     << QStringList() << QStringList() << QStringLiteral("198.51.100.0/33");
        // Loss must stay within 0–100; the error names world.direct.
        QTest::newRow("a loss over 100") << QByteArray(R"({"world": {"direct": {"lossPercent": 120}}})")
                                         << QStringList() << QStringList() << QStringLiteral("world.direct");
        QTest::newRow("no JSON object") << QByteArray("[1]") << QStringList() << QStringList() << QStringLiteral("no JSON object");
    }

    void plans()
    {
        QFETCH(QByteArray, seed);
        QFETCH(QStringList, networks);
        QFETCH(QStringList, names);
        QFETCH(QString, error);
        QString said;
        const auto plan = WorldPlan::fromSeed(seed, &said);
        // A row with an error expects no plan and prints the actual message when the substring is
        // missing.
        if (!error.isEmpty()) {
            QVERIFY(!plan);
            QVERIFY2(said.contains(error), qPrintable(said));
            return;
        }
        QVERIFY2(plan, qPrintable(said));
        // Networks and names are compared in order, so the plan's order is part of what is tested.
        QCOMPARE(plan->networks, networks);
        QStringList got;
        // Each entry of names splits into a domain and an address, which are joined as
        // "domain=address" to match the table.
        for (const auto& [domain, address] : plan->names)
            got.append(domain + QLatin1Char('=') + address);
        QCOMPARE(got, names);
    }
};

QTEST_GUILESS_MAIN(WorldPlanTest)
#include "world_plan_test.moc"
