// The route dialog's rules: header and information texts, each row's title, sub-title,
// result, best mark and selection, the first selection, the buttons, and the choice.
#include "app/window_activity.h"
#include "latency/route_trial.h"
#include "support/coro_test.h"
#include "support/scripted_route_tester.h"
#include "ui/route_row_model.h"
#include "ui/route_trial_sheet.h"

#include <QSignalSpy>
#include <QTest>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

// Every node gets the country "country"; city stays unset when empty, which is how a server
// without a city is built.
ServerNode node(const QString& id, NodeRole role, const QString& name, const QString& city = {},
                ServerLoad load = ServerLoad::free)
{
    ServerNode n;
    n.id = id;
    n.name = name;
    n.country = QStringLiteral("country");
    if (!city.isEmpty())
        n.city = city;
    n.role = role;
    n.load = load;
    return n;
}

// Frankfurt (busy, with a city), Dubai (full, no city); relays Tehran (with a city) and Relay (none).
QList<ServerNode> sampleServers()
{
    return {node("de", NodeRole::exit, "Frankfurt 1", "Frankfurt", ServerLoad::busy),
            node("ir", NodeRole::entry, "Tehran 1", "Tehran"),
            node("ae", NodeRole::exit, "Dubai 1", {}, ServerLoad::full),
            node("rl", NodeRole::entry, "Relay")};
}

// Two exits and no relays: two direct routes, keyed a and b.
QList<ServerNode> twoExits()
{
    return {node("a", NodeRole::exit, "A"), node("b", NodeRole::exit, "B")};
}

// Searches the row model in its current order and returns nullptr when no row has the key.
const RouteRow* rowOf(const RouteTrialSheet& sheet, const QString& key)
{
    for (const RouteRow& row : sheet.rowModel().rows()) {
        if (row.key == key)
            return &row;
    }
    return nullptr;
}

// Keys in the order shown; the order changes when a trial ends.
QStringList shownKeys(const RouteTrialSheet& sheet)
{
    QStringList keys;
    for (const RouteRow& row : sheet.rowModel().rows())
        keys.append(row.key);
    return keys;
}

}

class RouteTrialSheetTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowActivity> m_activity;
    std::shared_ptr<test::ScriptedRouteTester> m_tester;
    std::unique_ptr<RouteTrialSheet> m_sheet;

    // withTester false passes no tester, which the buttons test uses for the no-connection case.
    // 100ms goes to the sheet as its third argument.
    RouteTrialSheet& makeSheet(const QList<ServerNode>& servers, std::optional<bool> probe = true,
                               const QString& gameId = QStringLiteral("g"), bool withTester = true)
    {
        m_activity = std::make_unique<WindowActivity>(nullptr);
        m_tester = std::make_shared<test::ScriptedRouteTester>();
        m_tester->probeAnswer = probe;
        m_sheet = std::make_unique<RouteTrialSheet>(withTester ? m_tester : nullptr, m_activity.get(), 100ms);
        m_sheet->setServerNodes(servers);
        m_sheet->setGameId(gameId);
        return *m_sheet;
    }

private Q_SLOTS:
    // Closes whatever a test left open: probe marked unusable, the probe trial ended, and tunnel
    // calls answered with no result. Each answer may start the next route's tunnel call, so the
    // loop runs until the last call is answered. Then a 1 ms wait, and the sheet goes before its
    // tester and activity.
    void cleanup()
    {
        if (m_tester) {
            m_tester->answerProbeUsable(false);
            m_tester->endProbeTrial();
            while (m_tester->tunnelCalls.size() && !m_tester->tunnelCalls.last().answered)
                m_tester->answerTunnel(std::nullopt);
        }
        QTest::qWait(1);
        m_sheet.reset();
        m_tester.reset();
        m_activity.reset();
    }

    void subtitle_data()
    {
        QTest::addColumn<QString>("game");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("with the game's name") << "Skyreach" << "برای Skyreach — همهی راهها بررسی میشوند";
        QTest::newRow("without a name") << "" << "هر راه واقعاً وصل میشود تا معلوم شود باز است یا نه";
    }
    void subtitle()
    {
        QFETCH(QString, game);
        QFETCH(QString, subtitle);
        RouteTrialSheet& sheet = makeSheet(twoExits());
        sheet.setGameName(game);
        // The title is the same with or without a game name.
        QCOMPARE(sheet.title(), QStringLiteral("انتخاب راه"));
        QCOMPARE(sheet.subtitle(), subtitle);
    }

    void rowsNameTheRoute_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        // The title is the exit's name, plus " — city" when it has a city. The subtitle names the
        // relay by its city or, without one, by its name, then gives the load.
        QTest::newRow("direct, exit with a city") << "de" << "Frankfurt 1 — Frankfurt" << "مستقیم · شلوغ";
        QTest::newRow("through a relay with a city") << "ir>de" << "Frankfurt 1 — Frankfurt" << "از راه Tehran · شلوغ";
        QTest::newRow("through a relay without a city") << "rl>de" << "Frankfurt 1 — Frankfurt" << "از راه Relay · شلوغ";
        QTest::newRow("exit without a city") << "ae" << "Dubai 1" << "مستقیم · پر";
    }
    void rowsNameTheRoute()
    {
        QFETCH(QString, key);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        RouteTrialSheet& sheet = makeSheet(sampleServers());
        // Two exits, each direct and then through each relay in list order, make six routes.
        QCOMPARE(shownKeys(sheet), (QStringList{"de", "ir>de", "rl>de", "ae", "ir>ae", "rl>ae"}));
        const RouteRow* row = rowOf(sheet, key);
        QVERIFY(row);
        QCOMPARE(row->title, title);
        QCOMPARE(row->subtitle, subtitle);
    }

    void resultOfARow_data()
    {
        QTest::addColumn<bool>("started");
        QTest::addColumn<int>("ms"); // -1: none, -2: no result yet
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("color");
        const QColor green(0x38, 0xF5, 0xB0), amber(0xFF, 0xC5, 0x3D), red(0xFF, 0x5C, 0x7A), grey(0x81, 0x81, 0x8C);
        QTest::newRow("untested") << false << -2 << "untested" << "امتحان نشده" << grey;
        // A started route with no result yet is testing: no text, green, with the spinner drawn by
        // the view.
        QTest::newRow("testing shows a spinner") << true << -2 << "testing" << "" << green;
        // The boundaries: below 80 ms is green, 80 to 149 is amber, 150 and up is red.
        QTest::newRow("79 ms is green") << true << 79 << "open" << "۷۹ میلیثانیه" << green;
        QTest::newRow("80 ms is amber") << true << 80 << "open" << "۸۰ میلیثانیه" << amber;
        QTest::newRow("149 ms is amber") << true << 149 << "open" << "۱۴۹ میلیثانیه" << amber;
        QTest::newRow("150 ms is red") << true << 150 << "open" << "۱۵۰ میلیثانیه" << red;
        QTest::newRow("blocked") << true << -1 << "blocked" << "بسته" << red;
    }
    void resultOfARow()
    {
        QFETCH(bool, started);
        QFETCH(int, ms);
        QFETCH(QString, state);
        QFETCH(QString, text);
        QFETCH(QColor, color);
        RouteTrialSheet& sheet = makeSheet(twoExits());
        sheet.startTrial();
        if (started)
            m_tester->onStart(0);
        if (ms != -2)
            m_tester->onResult(0, ms >= 0 ? std::optional<int>(ms) : std::nullopt);
        const RouteRow* row = rowOf(sheet, "a");
        QVERIFY(row);
        QCOMPARE(row->state, state);
        QCOMPARE(row->resultText, text);
        QCOMPARE(row->resultColor, color);
        // blocked follows the state, so only the blocked row sets it.
        QCOMPARE(row->blocked, state == QStringLiteral("blocked"));
    }

    void firstSelection_data()
    {
        QTest::addColumn<QString>("exitId");
        QTest::addColumn<QString>("viaId");
        QTest::addColumn<QString>("selected");
        // The selection follows the current exit and via when that route exists; if either id is
        // no longer listed, it falls back to the first route, de.
        QTest::newRow("the current route through a relay") << "ae" << "ir" << "ir>ae";
        QTest::newRow("no via matches only the direct route") << "ae" << "" << "ae";
        QTest::newRow("an exit no longer listed: the first route") << "gone" << "" << "de";
        QTest::newRow("a relay no longer listed: the first route") << "ae" << "gone" << "de";
    }
    void firstSelection()
    {
        QFETCH(QString, exitId);
        QFETCH(QString, viaId);
        QFETCH(QString, selected);
        RouteTrialSheet& sheet = makeSheet(sampleServers());
        sheet.setExitId(exitId);
        sheet.setViaId(viaId);
        QCOMPARE(sheet.selectedKey(), selected);
        QCOMPARE(rowOf(sheet, selected)->selected, true);
    }

    void noRoutesNoSelection()
    {
        // A relay on its own makes no route, so nothing can be selected or chosen.
        RouteTrialSheet& sheet = makeSheet({node("ir", NodeRole::entry, "Tehran 1")});
        QCOMPARE(sheet.routeCount(), 0);
        QCOMPARE(sheet.selectedKey(), QString());
        QVERIFY(!sheet.chooseEnabled());
    }

    void informationBlock_data()
    {
        QTest::addColumn<int>("probe"); // -1: not yet given
        QTest::addColumn<bool>("stop");
        QTest::addColumn<QString>("modeText");
        QTest::newRow("running, mode not yet given") << -1 << false << "";
        QTest::newRow("running through tunnels")
            << 0 << false << "هر راه چند ثانیه واقعاً وصل میشود تا سنجیده شود. در این مدت اینترنتت ممکن است چند بار قطع و وصل شود.";
        QTest::newRow("running through the probe")
            << 1 << false << "راهها با هم امتحان میشوند، هر کدام تا چند ثانیه. اینترنتت در این مدت دست نمیخورد.";
        QTest::newRow("stopping the probe") << 1 << true << "راههایی که وسطشان بودیم دارند تمام میشوند — تا چند ثانیه.";
        QTest::newRow("stopping a tunnel") << 0 << true << "تونلِ راهی که وسطش بودیم دارد جمع میشود — یکی دو ثانیه.";
        // With no answer about the mode yet, stopping shows the same text as stopping a tunnel.
        QTest::newRow("stopping, mode not yet given") << -1 << true << "تونلِ راهی که وسطش بودیم دارد جمع میشود — یکی دو ثانیه.";
    }
    void informationBlock()
    {
        QFETCH(int, probe);
        QFETCH(bool, stop);
        QFETCH(QString, modeText);
        // -1 leaves the tester's answer unset; 0 and 1 become false and true.
        RouteTrialSheet& sheet = makeSheet(sampleServers(), probe < 0 ? std::nullopt : std::optional<bool>(probe == 1));
        QVERIFY(!sheet.infoShown());
        sheet.startTrial();
        QVERIFY(sheet.infoShown());
        QCOMPARE(sheet.countText(), QStringLiteral("۰ از ۶"));
        if (probe == 1) {
            m_tester->onStart(0);
            m_tester->onResult(0, 30);
            QCOMPARE(sheet.countText(), QStringLiteral("۱ از ۶"));
            // One of six routes done gives a progress of 1/6.
            QCOMPARE(sheet.progress(), 1.0 / 6);
        }
        if (stop)
            sheet.stopTrial();
        QVERIFY(sheet.infoShown());
        // Progress is indeterminate only while stopping.
        QCOMPARE(sheet.progressIndeterminate(), stop);
        QCOMPARE(sheet.modeText(), modeText);
    }

    void buttons_data()
    {
        QTest::addColumn<QString>("phase"); // idle, running, stopping, no game, no connection
        QTest::addColumn<bool>("chooseEnabled");
        QTest::addColumn<QString>("trialText");
        QTest::addColumn<QString>("trialIcon");
        QTest::addColumn<bool>("trialEnabled");
        QTest::newRow("idle") << "idle" << true << "تست همهی راهها" << "speed" << true;
        QTest::newRow("running") << "running" << false << "توقف" << "stop" << true;
        QTest::newRow("stopping") << "stopping" << false << "در حال توقف…" << "" << false;
        QTest::newRow("without a game") << "no game" << true << "تست همهی راهها" << "speed" << false;
        QTest::newRow("without a connection") << "no connection" << true << "تست همهی راهها" << "speed" << false;
    }
    void buttons()
    {
        QFETCH(QString, phase);
        QFETCH(bool, chooseEnabled);
        QFETCH(QString, trialText);
        QFETCH(QString, trialIcon);
        QFETCH(bool, trialEnabled);
        // The no-game row passes an empty game id and the no-connection row passes no tester. One
        // toggle starts the trial and a second one stops it.
        RouteTrialSheet& sheet = makeSheet(twoExits(), true, phase == "no game" ? QString() : QStringLiteral("g"),
                                           phase != "no connection");
        if (phase == "running" || phase == "stopping")
            sheet.toggleTrial();
        if (phase == "stopping")
            sheet.toggleTrial();
        QCOMPARE(sheet.running(), phase == "running");
        QCOMPARE(sheet.stopping(), phase == "stopping");
        QCOMPARE(sheet.chooseText(), QStringLiteral("انتخاب"));
        QCOMPARE(sheet.chooseEnabled(), chooseEnabled);
        QCOMPARE(sheet.trialText(), trialText);
        QCOMPARE(sheet.trialIcon(), trialIcon);
        QCOMPARE(sheet.trialEnabled(), trialEnabled);
        sheet.toggleTrial(); // does nothing where the button is disabled
        // After this toggle only the idle sheet is running: the running one was told to stop, and
        // the disabled ones ignore it.
        QCOMPARE(sheet.running(), phase == "idle");
    }

    void chooseGivesTheSelectedRouteAndCloses_data()
    {
        QTest::addColumn<QString>("tap");
        QTest::addColumn<QString>("exitId");
        QTest::addColumn<QString>("viaId");
        QTest::newRow("through a relay") << "rl>ae" << "ae" << "rl";
        QTest::newRow("direct") << "ae" << "ae" << "";
        // A key with no row leaves the first route selected, so choose gives de with no relay.
        QTest::newRow("a tap on no route keeps the first") << "nothing" << "de" << "";
    }
    void chooseGivesTheSelectedRouteAndCloses()
    {
        QFETCH(QString, tap);
        QFETCH(QString, exitId);
        QFETCH(QString, viaId);
        RouteTrialSheet& sheet = makeSheet(sampleServers());
        QSignalSpy chosen(&sheet, &RouteTrialSheet::chosen);
        sheet.select(tap);
        sheet.choose();
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen[0][0].toString(), exitId);
        QCOMPARE(chosen[0][1].toString(), viaId);
        // Choosing disposes of the trial, which also turns the trial button off.
        QVERIFY(sheet.trial().disposed());
        QVERIFY(!sheet.trialEnabled());
    }

    void bestMarkAndTappedSelectionAfterATrial()
    {
        RouteTrialSheet& sheet = makeSheet(sampleServers());
        QSignalSpy chosen(&sheet, &RouteTrialSheet::chosen);
        sheet.startTrial();
        for (int i = 0; i < 6; ++i)
            m_tester->onStart(i);
        // Rows change in place while the order is held: a spinner keeps turning.
        QSignalSpy resets(sheet.rows(), &QAbstractItemModel::modelReset);
        QSignalSpy changes(sheet.rows(), &QAbstractItemModel::dataChanged);
        // By index: de 120, ir>de 45, rl>de blocked, ae 45, ir>ae 30, rl>ae blocked.
        const QList<std::optional<int>> results{120, 45, std::nullopt, 45, 30, std::nullopt};
        for (int i = 0; i < 6; ++i)
            m_tester->onResult(i, results[i]);
        // No reset while the trial runs; the single reset comes when it ends and the rows reorder.
        QCOMPARE(resets.size(), 0);
        QVERIFY(changes.size() >= 6);
        sheet.choose(); // not while running
        QCOMPARE(chosen.size(), 0);

        m_tester->endProbeTrial();
        QVERIFY(test::waitUntil([&] { return !sheet.running(); }));
        QCOMPARE(resets.size(), 1);
        // Fastest first, ties kept in list order (ir>de before ae, both 45), blocked routes last;
        // only the 30 ms route gets the best mark.
        QCOMPARE(shownKeys(sheet), (QStringList{"ir>ae", "ir>de", "ae", "de", "rl>de", "rl>ae"}));
        QCOMPARE(rowOf(sheet, "ir>ae")->best, true);
        QCOMPARE(rowOf(sheet, "ir>de")->best, false);
        // The selection stays on de, the first route, rather than moving to the best one.
        QCOMPARE(sheet.selectedKey(), QStringLiteral("de"));

        sheet.select("ae");
        QCOMPARE(rowOf(sheet, "ae")->selected, true);
        QCOMPARE(rowOf(sheet, "de")->selected, false);
        sheet.choose();
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen[0][0].toString(), QStringLiteral("ae"));
    }
};

QTEST_GUILESS_MAIN(RouteTrialSheetTest)
#include "route_trial_sheet_test.moc"
