/*
 * Drives DeadConnectionCheck through scripted sequences of events and checks which event, if any,
 * last produced a verdict and which sign it gave. Each row is a space-separated script. feed turns
 * each step into start, stop or one reading call and passes back whatever verdict that call
 * returns. verdict keeps the index and sign of the last verdict seen. The rows pin down the rules:
 * three silent polls in a row, an answer resetting the count, a route compared by next hop and
 * adapter, one verdict per connection, and nothing outside a started connection.
 */
#include "connection/dead_connection_check.h"

#include <QTest>

using namespace velmora;

Q_DECLARE_METATYPE(std::optional<DeathSign>)

namespace {

// "-" means no default route. "wifi-as-other" keeps the hop and adapter of "wifi" but changes the
// link kind, and "other-hop" keeps the adapter but changes the hop. Any other name, "cable"
// included, falls through to the eth0 cable route.
std::optional<GatewayInfo> route(const QString& name)
{
    if (name == QStringLiteral("-"))
        return std::nullopt;
    if (name == QStringLiteral("wifi"))
        return GatewayInfo{QStringLiteral("192.168.1.1"), QStringLiteral("wlan0"), LinkKind::wifi};
    if (name == QStringLiteral("wifi-as-other"))
        return GatewayInfo{QStringLiteral("192.168.1.1"), QStringLiteral("wlan0"), LinkKind::other};
    if (name == QStringLiteral("other-hop"))
        return GatewayInfo{QStringLiteral("192.168.1.254"), QStringLiteral("wlan0"), LinkKind::wifi};
    return GatewayInfo{QStringLiteral("10.0.0.1"), QStringLiteral("eth0"), LinkKind::cable};
}

// One input: "start:<route>", "stop", "silent", "reply", "route:<route>", "resume", "engine".
std::optional<DeathSign> feed(DeadConnectionCheck& check, const QString& input)
{
    // This is the text after the first colon, so "start:wifi" gives "wifi". Inputs without a colon
    // give an empty string, which only the start and route branches would read.
    const QString arg = input.section(QLatin1Char(':'), 1);
    // The start and stop branches return nothing themselves. They fall through to the final
    // nullopt, so they can never be recorded as a verdict.
    if (input.startsWith(QStringLiteral("start:")))
        check.start(route(arg));
    else if (input == QStringLiteral("stop"))
        check.stop();
    else if (input == QStringLiteral("silent"))
        return check.gatewayReading(0);
    else if (input == QStringLiteral("reply"))
        return check.gatewayReading(2);
    else if (input.startsWith(QStringLiteral("route:")))
        return check.routeReading(route(arg));
    else if (input == QStringLiteral("resume"))
        return check.resumed();
    else if (input == QStringLiteral("engine"))
        return check.engineDied();
    return std::nullopt;
}

}

class DeadConnectionCheckTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void verdict_data()
    {
        QTest::addColumn<QStringList>("inputs");
        // Indices count from the start step at 0. In "start:wifi reply silent silent silent", the
        // third silent poll is input 4.
        QTest::addColumn<int>("deadAt"); // index of the input that gives the verdict, -1: none
        // Rows with no verdict use an empty optional, so the expected sign and deadAt agree.
        QTest::addColumn<std::optional<DeathSign>>("sign");
        // Splits a row's script on single spaces. Steps must therefore contain no spaces.
        const auto s = [](const char* text) { return QString::fromLatin1(text).split(QLatin1Char(' ')); };
        const std::optional<DeathSign> none;

        QTest::newRow("gateway answering") << s("start:wifi reply reply reply reply") << -1 << none;
        QTest::newRow("two silent polls are not enough") << s("start:wifi silent silent reply") << -1 << none;
        QTest::newRow("third silent poll in a row") << s("start:wifi reply silent silent silent")
                                                    << 4 << std::optional(DeathSign::gatewaySilent);
        QTest::newRow("an answer starts the count again") << s("start:wifi silent silent reply silent silent")
                                                          << -1 << none;
        QTest::newRow("silent after an answer, three again") << s("start:wifi silent silent reply silent silent silent")
                                                             << 6 << std::optional(DeathSign::gatewaySilent);
        QTest::newRow("same default route") << s("start:wifi route:wifi route:wifi") << -1 << none;
        // Only the link kind differs here. A route read as another kind of link, with the same hop
        // and adapter, is not a change.
        QTest::newRow("same route, kind guessed differently") << s("start:wifi route:wifi-as-other") << -1 << none;
        QTest::newRow("other interface") << s("start:wifi route:cable") << 1 << std::optional(DeathSign::routeChanged);
        QTest::newRow("other next hop on the same interface") << s("start:wifi route:other-hop")
                                                             << 1 << std::optional(DeathSign::routeChanged);
        QTest::newRow("default route gone") << s("start:cable route:-") << 1 << std::optional(DeathSign::routeChanged);
        // With no route known at start, the first route seen is adopted without a verdict. A later
        // different route then counts as a change.
        QTest::newRow("route appears where none was known") << s("start:- route:wifi route:wifi") << -1 << none;
        QTest::newRow("the appeared route is watched") << s("start:- route:wifi route:cable")
                                                       << 2 << std::optional(DeathSign::routeChanged);
        QTest::newRow("resume") << s("start:wifi reply resume") << 2 << std::optional(DeathSign::resumed);
        QTest::newRow("engine died") << s("start:wifi engine") << 1 << std::optional(DeathSign::engineDied);
        // The resume at index 1 is the only verdict. The later resume, engine death, three silent
        // polls and lost route all return nothing, so the last verdict stays at 1.
        QTest::newRow("one verdict per connection") << s("start:wifi resume resume engine silent silent silent route:-")
                                                    << 1 << std::optional(DeathSign::resumed);
        QTest::newRow("nothing before a connection") << s("silent silent silent resume engine route:-") << -1 << none;
        QTest::newRow("nothing after stop") << s("start:wifi silent silent stop silent resume") << -1 << none;
        QTest::newRow("a new connection counts afresh") << s("start:wifi silent silent start:wifi silent silent")
                                                        << -1 << none;
        // The engine verdict at 1 is superseded. The start at 2 re-arms the watch with the cable
        // route, so the wifi route at 3 differs and gives routeChanged there.
        QTest::newRow("watching again after a verdict") << s("start:wifi engine start:cable route:wifi")
                                                        << 3 << std::optional(DeathSign::routeChanged);
    }

    void verdict()
    {
        QFETCH(QStringList, inputs);
        QFETCH(int, deadAt);
        QFETCH(std::optional<DeathSign>, sign);
        DeadConnectionCheck check;
        // Only the last verdict is compared, so rows that expect one verdict rely on later inputs
        // returning nothing.
        int lastVerdict = -1;
        std::optional<DeathSign> lastSign;
        for (int i = 0; i < inputs.size(); ++i) {
            if (const std::optional<DeathSign> verdict = feed(check, inputs.at(i))) {
                lastVerdict = i;
                lastSign = verdict;
            }
        }
        QCOMPARE(lastVerdict, deadAt);
        QCOMPARE(lastSign, sign);
    }

    // Every one of the four signs must map to a non-empty log text.
    void everySignHasALogLine()
    {
        for (DeathSign sign : {DeathSign::gatewaySilent, DeathSign::routeChanged, DeathSign::resumed, DeathSign::engineDied})
            QVERIFY(!deathSignLogText(sign).isEmpty());
    }
};

QTEST_GUILESS_MAIN(DeadConnectionCheckTest)
#include "dead_connection_check_test.moc"
