// The route trial: the routes over the server list, the shown order and the best route, and
// trials driven through a scripted connection in both modes, with stops, closes and the
// window-activity hold.
#include "app/window_activity.h"
#include "latency/route_order.h"
#include "latency/route_trial.h"
#include "support/coro_test.h"
#include "support/scripted_route_tester.h"

#include <QTest>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

ServerNode node(const QString& id, NodeRole role)
{
    ServerNode n;
    n.id = id;
    n.name = id;
    n.country = QStringLiteral("country");
    n.role = role;
    return n;
}

// "a x y" style lists: a leading "+" marks an entry server.
QList<ServerNode> servers(const QString& layout)
{
    QList<ServerNode> list;
    for (const QString& word : layout.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (word.startsWith(QLatin1Char('+')))
            list.append(node(word.mid(1), NodeRole::entry));
        else
            list.append(node(word, NodeRole::exit));
    }
    return list;
}

QStringList keysOf(const QList<TrialRoute>& routes)
{
    QStringList keys;
    for (const TrialRoute& route : routes)
        keys.append(routeKey(route));
    return keys;
}

// Direct routes to exits named by the keys.
QList<TrialRoute> directRoutes(const QStringList& keys)
{
    QList<TrialRoute> routes;
    for (const QString& key : keys)
        routes.append(TrialRoute{node(key, NodeRole::exit), std::nullopt});
    return routes;
}

// "a:open:40 b:blocked c:blocked:10 d:testing": state, then the result when there is one.
RouteFindings findings(const QString& layout)
{
    RouteFindings f;
    for (const QString& word : layout.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList parts = word.split(QLatin1Char(':'));
        f.states.insert(parts[0], *enumFromName<RouteState>(parts[1]));
        if (parts.size() > 2)
            f.results.insert(parts[0], parts[2].toInt());
    }
    return f;
}

QString stateOf(const RouteTrial& trial, const QString& key)
{
    return enumName(trial.findings().state(key));
}

}

class RouteTrialTest : public QObject
{
    Q_OBJECT

    // Each test gets its own activity: the hold is counted there, not in the process's.
    std::unique_ptr<WindowActivity> m_activity;
    std::shared_ptr<test::ScriptedRouteTester> m_tester;
    std::unique_ptr<RouteTrial> m_trial;

    RouteTrial& makeTrial(const QString& serverSpec, std::optional<bool> probe)
    {
        m_activity = std::make_unique<WindowActivity>(nullptr);
        m_tester = std::make_shared<test::ScriptedRouteTester>();
        m_tester->probeAnswer = probe;
        m_trial = std::make_unique<RouteTrial>(m_tester, m_activity.get(), 150ms);
        m_trial->setRoutes(trialRoutes(servers(serverSpec)));
        return *m_trial;
    }

private Q_SLOTS:
    void cleanup()
    {
        // Let any work still waiting on the stand-in return before the next test.
        if (m_tester)
            m_tester->releaseAll();
        QTest::qWait(1);
        m_trial.reset();
        m_tester.reset();
        m_activity.reset();
    }

    void routesOverTheServerList_data()
    {
        QTest::addColumn<QString>("servers");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("one exit, two entries") << "a +x +y" << QStringList{"a", "x>a", "y>a"};
        QTest::newRow("entries listed before the exits") << "+x b a" << QStringList{"b", "x>b", "a", "x>a"};
        QTest::newRow("exits only") << "a b" << QStringList{"a", "b"};
        QTest::newRow("entries only") << "+x +y" << QStringList{};
    }
    void routesOverTheServerList()
    {
        QFETCH(QString, servers);
        QFETCH(QStringList, keys);
        QCOMPARE(keysOf(trialRoutes(::servers(servers))), keys);
    }

    void shownOrder_data()
    {
        QTest::addColumn<QStringList>("routes");
        QTest::addColumn<QString>("findings");
        QTest::addColumn<QStringList>("frozen"); // empty: none
        QTest::addColumn<QStringList>("shown");
        const QStringList abcd{"a", "b", "c", "d"};
        QTest::newRow("fastest first, equal results keep their order")
            << abcd << "a:open:50 b:open:20 c:open:50" << QStringList{} << QStringList{"b", "a", "c", "d"};
        QTest::newRow("never tested before blocked")
            << abcd << "a:blocked b:blocked" << QStringList{} << QStringList{"c", "d", "a", "b"};
        QTest::newRow("results, then untested and testing, then blocked")
            << abcd << "a:blocked b:testing d:open:30" << QStringList{} << QStringList{"d", "b", "c", "a"};
        QTest::newRow("a route that now fails sorts by its earlier result")
            << abcd << "a:open:40 c:blocked:10" << QStringList{} << QStringList{"c", "a", "b", "d"};
        QTest::newRow("frozen order wins and leaves out routes that are gone")
            << abcd << "a:open:10" << QStringList{"c", "gone", "b", "a", "d"} << QStringList{"c", "b", "a", "d"};
    }
    void shownOrder()
    {
        QFETCH(QStringList, routes);
        QFETCH(QString, findings);
        QFETCH(QStringList, frozen);
        QFETCH(QStringList, shown);
        const auto order = frozen.isEmpty() ? std::nullopt : std::optional<QStringList>(frozen);
        QCOMPARE(keysOf(shownRouteOrder(directRoutes(routes), ::findings(findings), order)), shown);
    }

    void best_data()
    {
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("findings");
        QTest::addColumn<QString>("best"); // empty: none
        QTest::newRow("a single open route is not marked") << QStringList{"a"} << "a:open:10" << "";
        QTest::newRow("two open at 40: the first shown") << QStringList{"b", "a"} << "a:open:40 b:open:40" << "b";
        QTest::newRow("the fastest open route") << QStringList{"a", "b", "c"} << "a:open:60 b:open:30 c:blocked" << "b";
        QTest::newRow("a blocked route's earlier result does not count")
            << QStringList{"a", "b"} << "a:blocked:10 b:open:30" << "b";
        QTest::newRow("nothing open") << QStringList{"a", "b"} << "a:blocked b:testing" << "";
    }
    void best()
    {
        QFETCH(QStringList, shown);
        QFETCH(QString, findings);
        QFETCH(QString, best);
        QCOMPARE(bestRoute(directRoutes(shown), ::findings(findings)).value_or(QString()), best);
    }

    void tunnelModeTriesRoutesOneByOneInTheShownOrder()
    {
        RouteTrial& trial = makeTrial("a b +x", false);
        QVERIFY(trial.startTrial("g"));
        QVERIFY(trial.running());
        QCOMPARE(m_activity->holds(), 1);
        QCOMPARE(trial.probeMode(), std::optional<bool>(false));
        QCOMPARE(trial.total(), 4);
        QVERIFY(!m_tester->probeCalled);

        const QList<std::optional<int>> answers{90, std::nullopt, 30, 60};
        const QStringList order{"a", "x>a", "b", "x>b"};
        for (int i = 0; i < answers.size(); ++i) {
            // Only the route being tried is testing; the list keeps its order meanwhile.
            QCOMPARE(m_tester->tunnelCalls.size(), i + 1);
            const auto& call = m_tester->tunnelCalls[i];
            QCOMPARE(routeKey(call.exitId, call.viaId), order[i]);
            QCOMPARE(call.gameId, QStringLiteral("g"));
            QCOMPARE(stateOf(trial, order[i]), QStringLiteral("testing"));
            QCOMPARE(keysOf(trial.shownRoutes()), order);
            m_tester->answerTunnel(answers[i]);
            QVERIFY(test::waitUntil([&] { return trial.done() == i + 1; }));
        }

        QVERIFY(test::waitUntil([&] { return !trial.running(); }));
        QVERIFY(!trial.stopping());
        QCOMPARE(keysOf(trial.shownRoutes()), (QStringList{"b", "x>b", "a", "x>a"}));
        QCOMPARE(stateOf(trial, "x>a"), QStringLiteral("blocked"));
        QCOMPARE(trial.bestRoute(), std::optional<QString>("b"));

        // The hold outlasts the trial a little; a new trial within that time keeps it, and
        // starts from the sorted list.
        QCOMPARE(m_activity->holds(), 1);
        QVERIFY(trial.startTrial("g"));
        QCOMPARE(m_activity->holds(), 1);
        QCOMPARE(routeKey(m_tester->tunnelCalls[4].exitId, m_tester->tunnelCalls[4].viaId), QStringLiteral("b"));
        // A route that fails now is blocked but keeps its earlier result.
        m_tester->answerTunnel(std::nullopt);
        QVERIFY(test::waitUntil([&] { return stateOf(trial, "b") == QStringLiteral("blocked"); }));
        QCOMPARE(trial.findings().result("b"), std::optional<int>(30));
        for (int i = 0; i < 3; ++i) {
            QVERIFY(test::waitUntil([&] { return m_tester->tunnelCalls.size() == 6 + i; }));
            m_tester->answerTunnel(50);
        }
        QVERIFY(test::waitUntil([&] { return !trial.running(); }));
        QCOMPARE(m_activity->holds(), 1);
        QVERIFY(test::waitUntil([&] { return m_activity->holds() == 0; }, 2s));
        QVERIFY(!trial.holdsActivity());
    }

    void probeModeTakesResultsInAnyOrder()
    {
        RouteTrial& trial = makeTrial("a +x +y b", true);
        QVERIFY(trial.startTrial("g"));
        QCOMPARE(trial.probeMode(), std::optional<bool>(true));
        QVERIFY(m_tester->probeCalled);
        QCOMPARE(m_tester->probeGameId, QStringLiteral("g"));
        const QList<ProbeRoute> expected{{"a", std::nullopt}, {"a", "x"}, {"a", "y"},
                                         {"b", std::nullopt}, {"b", "x"}, {"b", "y"}};
        QCOMPARE(m_tester->probeRoutes, expected);
        QCOMPARE(m_tester->tunnelCalls.size(), 0);

        for (int i = 0; i < 6; ++i)
            m_tester->onStart(i);
        QCOMPARE(stateOf(trial, "y>b"), QStringLiteral("testing"));
        m_tester->onResult(4, 25);
        m_tester->onResult(0, std::nullopt);
        m_tester->onResult(5, 140);
        m_tester->onResult(2, 40);
        m_tester->onResult(1, 40);
        m_tester->onResult(3, 200);
        QCOMPARE(trial.done(), 6);
        QVERIFY(trial.running()); // until the call returns
        QCOMPARE(keysOf(trial.shownRoutes()), (QStringList{"a", "x>a", "y>a", "b", "x>b", "y>b"}));

        m_tester->endProbeTrial();
        QVERIFY(test::waitUntil([&] { return !trial.running(); }));
        QCOMPARE(keysOf(trial.shownRoutes()), (QStringList{"x>b", "x>a", "y>a", "y>b", "b", "a"}));
        QCOMPARE(trial.bestRoute(), std::optional<QString>("x>b"));
    }

    void stoppingAProbeTrial()
    {
        RouteTrial& trial = makeTrial("a b c d", true);
        QVERIFY(trial.startTrial("g"));
        for (int i = 0; i < 4; ++i)
            m_tester->onStart(i);
        m_tester->onResult(1, 70);
        m_tester->onResult(3, 20);

        trial.stopTrial();
        QVERIFY(m_tester->probeToken->isCancelled());
        QVERIFY(!trial.running());
        QVERIFY(trial.stopping());
        QCOMPARE(m_activity->holds(), 1);
        QCOMPARE(stateOf(trial, "a"), QStringLiteral("untested"));
        QCOMPARE(stateOf(trial, "c"), QStringLiteral("untested"));
        QCOMPARE(stateOf(trial, "b"), QStringLiteral("open"));
        QCOMPARE(trial.findings().result("d"), std::optional<int>(20));
        QVERIFY(!trial.startTrial("g")); // not while stopping

        // Answers that come after the stop are not wanted.
        m_tester->onResult(0, 10);
        m_tester->onStart(2);
        QCOMPARE(stateOf(trial, "a"), QStringLiteral("untested"));
        QCOMPARE(stateOf(trial, "c"), QStringLiteral("untested"));
        QCOMPARE(trial.done(), 2);

        m_tester->endProbeTrial();
        QVERIFY(test::waitUntil([&] { return !trial.stopping(); }));
        QCOMPARE(keysOf(trial.shownRoutes()), (QStringList{"d", "b", "a", "c"}));
        QVERIFY(test::waitUntil([&] { return m_activity->holds() == 0; }, 2s));
        QVERIFY(trial.startTrial("g"));
    }

    void stoppingATunnelTrialAbandonsTheRouteBeingTried()
    {
        RouteTrial& trial = makeTrial("a b", false);
        QVERIFY(trial.startTrial("g"));
        trial.stopTrial();
        QVERIFY(m_tester->tunnelCalls[0].token->isCancelled());
        QCOMPARE(stateOf(trial, "a"), QStringLiteral("untested"));
        m_tester->answerTunnel(50);
        QVERIFY(test::waitUntil([&] { return !trial.stopping(); }));
        QCOMPARE(trial.findings().result("a"), std::nullopt);
        QCOMPARE(m_tester->tunnelCalls.size(), 1); // "b" was never tried
    }

    void stopBeforeTheModeIsKnown()
    {
        RouteTrial& trial = makeTrial("a b", std::nullopt);
        QVERIFY(trial.startTrial("g"));
        QCOMPARE(trial.probeMode(), std::nullopt);
        trial.stopTrial();
        m_tester->answerProbeUsable(true);
        QVERIFY(test::waitUntil([&] { return !trial.stopping(); }));
        QCOMPARE(trial.probeMode(), std::nullopt);
        QVERIFY(!m_tester->probeCalled);
        QCOMPARE(m_tester->tunnelCalls.size(), 0);
    }

    void closingDuringATrialReleasesTheHoldAtOnce()
    {
        RouteTrial& trial = makeTrial("a b", true);
        QVERIFY(trial.startTrial("g"));
        m_tester->onStart(0);
        trial.close();
        QCOMPARE(m_activity->holds(), 0);
        QVERIFY(!trial.holdsActivity());
        QVERIFY(m_tester->probeToken->isCancelled());

        m_tester->onResult(0, 30);
        QCOMPARE(trial.findings().result("a"), std::nullopt);
        m_tester->endProbeTrial();
        QVERIFY(test::waitUntil([&] { return !trial.running(); }));
        QCOMPARE(m_activity->holds(), 0); // the end of the work takes no new hold
        QVERIFY(!trial.startTrial("g"));
    }

    void destroyedDuringATrial()
    {
        makeTrial("a b", false);
        QVERIFY(m_trial->startTrial("g"));
        m_trial.reset();
        QCOMPARE(m_activity->holds(), 0);
        QVERIFY(m_tester->tunnelCalls[0].token->isCancelled());
        m_tester->answerTunnel(20); // the work returns to nobody
        QTest::qWait(1);
        QCOMPARE(m_tester->tunnelCalls.size(), 1);
    }

    void aFailingRouteCallCountsAsBlocked()
    {
        RouteTrial& trial = makeTrial("a b", false);
        m_tester->tunnelThrows = QStringLiteral("malformed lease");
        QVERIFY(trial.startTrial("g"));
        QVERIFY(test::waitUntil([&] { return !trial.running(); }));
        QCOMPARE(m_tester->tunnelCalls.size(), 2);
        QCOMPARE(stateOf(trial, "a"), QStringLiteral("blocked"));
        QCOMPARE(stateOf(trial, "b"), QStringLiteral("blocked"));
        QCOMPARE(trial.done(), 2);
    }

    void noTrialWithoutConnectionOrGame()
    {
        {
            WindowActivity activity(nullptr);
            RouteTrial without(nullptr, &activity);
            without.setRoutes(trialRoutes(servers("a")));
            QVERIFY(!without.startTrial("g"));
            QCOMPARE(activity.holds(), 0);
        }

        RouteTrial& trial = makeTrial("a", true);
        QVERIFY(!trial.startTrial(QString()));
        QVERIFY(!trial.running());
        QCOMPARE(m_activity->holds(), 0);
    }
};

QTEST_GUILESS_MAIN(RouteTrialTest)
#include "route_trial_test.moc"
