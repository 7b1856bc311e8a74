// The shell's connection state driven through a real controller on stand-ins and a real
// play-session reporter against a scripted backend.
#include "api/sessions_api.h"
#include "app/main_shell_state.h"
#include "app/notices.h"
#include "app/session_reporter.h"
#include "app/settings_store.h"
#include "app/shell_catalogue.h"
#include "app/window_activity.h"
#include "connection/connection_controller.h"
#include "connection/connection_panel.h"
#include "support/connection_rig.h"
#include "support/coro_test.h"
#include "support/http_stub.h"
#include "support/temp_data_dir.h"

#include <QCoroTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace velmora;
using namespace std::chrono_literals;

namespace {
const QByteArray kSession = R"({"id":"ps1","gameId":"g1","startedAt":"2026-12-15T10:00:00Z"})";
const QByteArray kRevoked = R"({"code":"session_revoked","message":"نشست شما باطل شد.","fields":{}})";

QList<test::StubRequest> requestsTo(const test::HttpStub& stub, const QByteArray& path)
{
    QList<test::StubRequest> found;
    for (const auto& r : stub.requests())
        if (r.target == path)
            found.append(r);
    return found;
}

QJsonObject bodyOf(const test::StubRequest& request)
{
    return QJsonDocument::fromJson(request.body).object();
}

QCoro::Task<QList<PingTarget>> targetsOf(QList<PingTarget> targets)
{
    co_return targets;
}

// A signed-in shell: its controller, its reporter, a clock the test moves.
struct Fixture
{
    test::TempDataDir dir;
    SettingsStore store{dir.file("settings.json")};
    test::HttpStub stub;
    test::ConnectionRig rig;
    std::unique_ptr<ConnectionController> controller;
    std::unique_ptr<SessionReporter> reporter;
    WindowActivity activity{nullptr};
    MainShellState shell;
    ShellCatalogue catalogue{nullptr, ShellCatalogue::Sources{}};
    std::unique_ptr<ConnectionPanel> panel;
    QStringList revoked;
    QDateTime now = QDateTime::fromString("2026-12-15T10:00:00Z", Qt::ISODate);
    std::optional<int> baseline = 31;
    std::chrono::milliseconds baselineDelay{0};
    int baselines = 0;
    int linkChecks = 0;
    int measurements = 0;
    std::optional<QString> exitNode = QStringLiteral("de-fra");
    std::optional<QString> gameId = QStringLiteral("g1");
    QList<PingTarget> targets;                 // none: the game has no ping targets
    std::optional<TargetMeasurement> measured; // what measuring before connecting finds
    QSignalSpy notices{&Notices::instance(), &Notices::posted};

    Fixture(bool withReporter = true)
    {
        stub.respond("POST", "/api/app/sessions", test::StubResponse::json(200, kSession));
        stub.respond("POST", "/api/app/sessions/ps1/end", test::StubResponse::json(200, kSession));
        controller = std::make_unique<ConnectionController>(rig.parts(), test::ConnectionRig::quickTiming());
        if (withReporter)
            reporter = std::make_unique<SessionReporter>(std::make_unique<SessionsApi>("tok", stub.baseUrl()), store,
                                                         [this](const QString& m) { revoked << m; });
        ConnectionPanel::Sources sources;
        sources.controller = [this] { return controller.get(); };
        sources.reporter = [this] { return reporter.get(); };
        sources.gameId = [this] { return gameId; };
        sources.exitNode = [this] { return exitNode; };
        sources.viaNode = [] { return std::optional<QString>(); };
        sources.baseline = [this]() -> QCoro::Task<std::optional<int>> {
            ++baselines;
            if (baselineDelay.count() > 0)
                co_await QCoro::sleepFor(baselineDelay);
            const std::optional<int> value = baseline;
            co_return value;
        };
        sources.now = [this] { return now; };
        HomeMeasurements::Sources& m = sources.measurements;
        m.linkCheck = [this]() -> QCoro::Task<LinkCheck> {
            ++linkChecks;
            co_return LinkCheck{};
        };
        m.gameId = sources.gameId;
        m.gameName = [](const QString& id) { return QStringLiteral("Game ") + id; };
        m.pingTargets = [this](const QString&) -> std::optional<QCoro::Task<QList<PingTarget>>> { return targetsOf(targets); };
        m.measure = [this](QList<PingTarget>, std::function<bool()>) -> QCoro::Task<std::optional<TargetMeasurement>> {
            ++measurements;
            const std::optional<TargetMeasurement> result = measured;
            co_return result;
        };
        m.now = sources.now;
        panel = std::make_unique<ConnectionPanel>(sources, activity, Notices::instance());
        panel->setShellState(&shell);
        panel->setCatalogue(&catalogue);
        shell.setCurrentTab(MainShellState::Home);
    }

    ~Fixture()
    {
        panel.reset();
        controller->dispose();
        QTest::qWait(50);
    }

    bool connectAndWait()
    {
        panel->connectTunnel();
        return test::waitUntil([&] { return panel->state() == PingOrbState::on; });
    }
};
}

class ConnectionPanelTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void connectStartsThePlaySessionWithTheBaseline()
    {
        Fixture f;
        f.panel->connectTunnel();
        QCOMPARE(f.panel->state(), PingOrbState::connecting);
        QVERIFY(f.panel->holdingWindow());
        QVERIFY(test::waitUntil([&] { return f.panel->state() == PingOrbState::on; }));
        QVERIFY(f.rig.engineUp);
        QVERIFY(f.shell.connectionOn());
        QCOMPARE(f.panel->connectedSince(), std::optional<QDateTime>(f.now));
        const auto starts = requestsTo(f.stub, "/api/app/sessions");
        QCOMPARE(starts.size(), 1);
        QCOMPARE(bodyOf(starts.first()).value("gameId").toString(), QStringLiteral("g1"));
        QCOMPARE(bodyOf(starts.first()).value("pingBefore").toInt(), 31);
        QVERIFY(f.notices.isEmpty());
        // The hold goes a little after the state settles.
        QVERIFY(test::waitUntil([&] { return !f.panel->holdingWindow(); }, 4s));
    }

    // The status poll's first cycle runs while the tunnel comes up: its reading is what the
    // cards show once the orb is on, not thrown away for the next cycle five seconds later.
    void theFirstLiveReadingIsShownAtOnce()
    {
        Fixture f;
        f.panel->feedGatewayReading(PingReading(3, {90, 91, 92})); // left from an earlier connection
        QVERIFY(f.connectAndWait());
        QVERIFY(f.panel->live().reading().has_value());
        QCOMPARE(f.panel->liveLatency().toInt(), f.rig.gatewayMs);
        QCOMPARE(f.panel->live().history().size(), 1);
    }

    void withoutAReporterNoBaselineIsMeasured()
    {
        Fixture f(false);
        QVERIFY(f.connectAndWait());
        QCOMPARE(f.baselines, 0);
    }

    void noExitServerAsksForOne()
    {
        Fixture f;
        f.exitNode.reset();
        f.panel->connectTunnel();
        QCOMPARE(f.panel->state(), PingOrbState::off);
        QCOMPARE(f.notices.size(), 1);
        QCOMPARE(f.notices.first().first().toString(), QStringLiteral("اول سرور مقصد را انتخاب کن."));
    }

    // A double tap: the second tap within 600 ms leaves the attempt alone; a later one
    // cancels it during the baseline, before the controller is asked for anything.
    void cancelIgnoresADoubleTapAndStopsBeforeTheLease()
    {
        Fixture f;
        f.baselineDelay = 300ms;
        f.panel->connectTunnel();
        f.now = f.now.addMSecs(599);
        f.panel->cancel();
        QCOMPARE(f.panel->state(), PingOrbState::connecting);
        f.now = f.now.addMSecs(1);
        f.panel->cancel();
        QCOMPARE(f.panel->state(), PingOrbState::disconnecting);
        QVERIFY(test::waitUntil([&] { return f.panel->state() == PingOrbState::off; }));
        QVERIFY(f.rig.backend->leaseRequests.isEmpty());
        QVERIFY(requestsTo(f.stub, "/api/app/sessions").isEmpty());
        QVERIFY(f.notices.isEmpty()); // a cancelled attempt says nothing
    }

    void cancelWhileTheLeaseIsOnItsWayReleasesIt()
    {
        Fixture f;
        f.rig.backend->leaseDelay = 200ms;
        f.panel->connectTunnel();
        QVERIFY(test::waitUntil([&] { return f.rig.backend->leaseRequests.size() == 1; }));
        f.now = f.now.addSecs(1);
        f.panel->cancel();
        QVERIFY(test::waitUntil([&] { return f.panel->state() == PingOrbState::off; }));
        QVERIFY(test::waitUntil([&] { return f.rig.backend->released.size() == 1; }));
        QVERIFY(!f.rig.engineUp);
        QVERIFY(f.notices.isEmpty());
    }

    void failedLeaseShowsItsMessage_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("banner");
        QTest::newRow("refused") << "subscription_required" << "اشتراکت تمام شده است." << false;
        QTest::newRow("unreachable") << "network_unreachable" << "به سرور وصل نشدیم. اینترنتت را بررسی کن." << true;
    }
    void failedLeaseShowsItsMessage()
    {
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(bool, banner);
        Fixture f;
        f.rig.backend->leaseRefusal = ApiError(code, message);
        f.panel->connectTunnel();
        QVERIFY(test::waitUntil([&] { return f.panel->state() == PingOrbState::off; }));
        QVERIFY(test::waitUntil([&] { return f.notices.size() == 1; }));
        QCOMPARE(f.notices.first().first().toString(), message);
        QCOMPARE(f.catalogue.serverUnreachable(), banner);
        QVERIFY(requestsTo(f.stub, "/api/app/sessions").isEmpty());
    }

    void refusedPlaySessionTakesTheTunnelDown()
    {
        Fixture f;
        f.stub.respond("POST", "/api/app/sessions", test::StubResponse::json(401, kRevoked));
        f.panel->connectTunnel();
        QVERIFY(test::waitUntil([&] { return f.revoked.size() == 1; }));
        QVERIFY(test::waitUntil([&] { return f.panel->state() == PingOrbState::off; }));
        QVERIFY(!f.rig.engineUp);
        QCOMPARE(f.rig.backend->released.size(), 1); // waited for before the state turned off
        QVERIFY(f.notices.isEmpty());
    }

    // The end of the play session carries the last gateway median; the release goes on
    // in the background.
    void disconnectEndsThePlaySessionWithTheGatewayLatency()
    {
        Fixture f;
        QVERIFY(f.connectAndWait());
        // The controller's next status cycle.
        f.controller->setOnGatewayReading({}); // only the reading below counts
        f.panel->feedGatewayReading(PingReading(3, {26, 27, 29}));
        QCOMPARE(f.panel->liveLatency().toInt(), 27);
        f.rig.backend->releaseDelay = 300ms;
        QVERIFY(test::runVoidTask(f.panel->runDisconnect()));
        QCOMPARE(f.panel->state(), PingOrbState::off);
        QVERIFY(!f.panel->connectedSince());
        QVERIFY(f.panel->live().history().isEmpty());
        QVERIFY(f.rig.backend->released.isEmpty());
        QVERIFY(test::waitUntil([&] { return requestsTo(f.stub, "/api/app/sessions/ps1/end").size() == 1; }));
        QCOMPARE(bodyOf(requestsTo(f.stub, "/api/app/sessions/ps1/end").first()).value("pingAfter").toInt(), 27);
        QVERIFY(test::waitUntil([&] { return f.rig.backend->released.size() == 1; }));
    }

    void choosingAGameWhileConnectingEndsTheAttempt()
    {
        Fixture f;
        f.rig.backend->leaseDelay = 150ms;
        f.shell.setCurrentTab(MainShellState::Games);
        f.panel->connectTunnel();
        QVERIFY(test::waitUntil([&] { return f.rig.backend->leaseRequests.size() == 1; }));
        f.panel->chooseGame("g2");
        QCOMPARE(f.panel->state(), PingOrbState::off);
        QCOMPARE(f.shell.currentTab(), int(MainShellState::Home));
        QTest::qWait(400);
        QCOMPARE(f.panel->state(), PingOrbState::off); // the old attempt never comes up
        QVERIFY(!f.rig.engineUp);
        QVERIFY(requestsTo(f.stub, "/api/app/sessions").isEmpty());
        QVERIFY(test::waitUntil([&] { return f.rig.backend->released.size() == 1; }));
    }

    // A game change while connecting, then a tap at once: the second attempt waits until the
    // first has unwound, so the first's clean-up never takes down what the second built.
    void aTapRightAfterAGameChangeConnectsAfterTheOldAttempt()
    {
        Fixture f;
        f.rig.takeDownDelay = 100ms;
        f.rig.gatewayAnswersFrom = 0; // the first attempt waits in the gateway loop
        f.panel->connectTunnel();
        QVERIFY(test::waitUntil([&] { return f.rig.gatewayPings >= 1; }));
        f.panel->chooseGame("g2");
        f.rig.gatewayAnswersFrom = 1;
        f.panel->connectTunnel();
        QCOMPARE(f.panel->state(), PingOrbState::connecting);
        QVERIFY(test::waitUntil([&] { return f.panel->state() == PingOrbState::on; }, 3s));
        QTest::qWait(300); // whatever the first attempt still had to undo is done
        QCOMPARE(f.panel->state(), PingOrbState::on);
        QVERIFY(f.rig.engineUp);
        QVERIFY(f.rig.pinned);
        QVERIFY(f.controller->isConnected());
        QCOMPARE(f.rig.backend->granted.size(), 2);
        QCOMPARE(f.rig.backend->released, QStringList{f.rig.backend->granted.first()});
        QCOMPARE(f.rig.backend->mostLeasesAtOnce, 1); // one attempt at a time
    }

    // The engine dies while connected: the orb turns off with a notice and the play session
    // ends, without waiting for the user.
    void aLostTunnelTurnsTheOrbOffAndEndsThePlaySession()
    {
        Fixture f;
        ConnectionTiming timing = test::ConnectionRig::quickTiming();
        timing.statusPeriod = 100ms;
        f.controller = std::make_unique<ConnectionController>(f.rig.parts(), timing);
        f.rig.reconnect = false; // the user turned rebuilding off
        QVERIFY(f.connectAndWait());
        f.rig.engineKilled = true;
        QVERIFY(test::waitUntil([&] { return f.panel->state() == PingOrbState::off; }, 1s));
        QVERIFY(!f.panel->connectedSince());
        QVERIFY(f.panel->live().history().isEmpty());
        QVERIFY(test::waitUntil([&] { return f.notices.size() == 1; }));
        QCOMPARE(f.notices.first().first().toString(), QStringLiteral("تونل از کار افتاد و اتصال قطع شد. دوباره وصل شو."));
        QVERIFY(test::waitUntil([&] { return requestsTo(f.stub, "/api/app/sessions/ps1/end").size() == 1; }));
        QVERIFY(test::waitUntil([&] { return f.rig.backend->released.size() == 1; }));
    }

    // The gateway goes silent: from the fourth poll on the orb is never "on"; it shows
    // connecting while the connection is built again, then "on" in the same play session,
    // which a later disconnect ends once.
    void theOrbIsNeverOnOverASilentGateway()
    {
        Fixture f;
        ConnectionTiming timing = test::ConnectionRig::quickTiming();
        timing.statusPeriod = 40ms;
        f.controller = std::make_unique<ConnectionController>(f.rig.parts(), timing);
        QVERIFY(f.connectAndWait());
        f.rig.gatewayAnswersFrom = 0;
        int silentPings = 0;
        QStringList onWhileDead;
        f.rig.onGatewayPing = [&] {
            if (f.rig.gatewayAnswersFrom != 0)
                return;
            // Three pings a poll: past the ninth, three polls have gone unanswered.
            if (++silentPings > 3 * 3 && f.panel->state() == PingOrbState::on)
                onWhileDead << QStringLiteral("ping %1").arg(silentPings);
        };
        QVERIFY(test::waitUntil([&] { return f.panel->state() == PingOrbState::connecting; }, 2s));
        QCOMPARE(f.panel->reconnectAttempts(), 5);
        QVERIFY(f.panel->connectedSince().has_value());
        QVERIFY(test::waitUntil([&] { return silentPings > 20; }, 3s)); // an attempt waits on the gateway
        QVERIFY2(onWhileDead.isEmpty(), qPrintable(onWhileDead.join(", ")));
        QVERIFY(test::waitUntil([&] { return f.notices.size() == 1; }));
        QCOMPARE(f.notices.first().first().toString(), QStringLiteral("اتصال قطع شد؛ داریم دوباره وصلش می‌کنیم…"));

        f.rig.gatewayAnswersFrom = 1;
        QVERIFY(test::waitUntil([&] { return f.panel->state() == PingOrbState::on; }, 3s));
        QCOMPARE(f.panel->reconnectAttempts(), 0);
        // The notice of the drop gives way to one saying the connection is back, once.
        QCOMPARE(f.notices.size(), 2);
        QCOMPARE(f.notices.at(1).first().toString(), QStringLiteral("اتصال دوباره برقرار شد."));
        QCOMPARE(requestsTo(f.stub, "/api/app/sessions").size(), 1);
        QVERIFY(requestsTo(f.stub, "/api/app/sessions/ps1/end").isEmpty());
        QVERIFY(test::runVoidTask(f.panel->runDisconnect()));
        QVERIFY(test::waitUntil([&] { return requestsTo(f.stub, "/api/app/sessions/ps1/end").size() == 1; }));
        QTest::qWait(100);
        QCOMPARE(requestsTo(f.stub, "/api/app/sessions/ps1/end").size(), 1);
        QCOMPARE(f.notices.size(), 2);
    }

    // Every attempt fails: the orb goes off with the failure's message and the play
    // session ends once. A tap on the orb meanwhile stops it the same way, without a notice.
    void aRebuildThatFailsOrIsStoppedEndsThePlaySessionOnce_data()
    {
        QTest::addColumn<bool>("userStops");
        QTest::newRow("five failures") << false;
        QTest::newRow("the user taps the orb") << true;
    }

    void aRebuildThatFailsOrIsStoppedEndsThePlaySessionOnce()
    {
        QFETCH(bool, userStops);
        Fixture f;
        QVERIFY(f.connectAndWait());
        f.rig.backend->leaseRefusal = ApiError(QStringLiteral("node_unavailable"), QStringLiteral("این سرور فعلاً در دسترس نیست."));
        Q_EMIT f.rig.resumeWatch->resumed();
        QCOMPARE(f.panel->state(), PingOrbState::connecting);
        if (userStops) {
            QVERIFY(test::waitUntil([&] { return f.panel->reconnectAttempt() == 2; }));
            f.panel->cancel();
        }
        QVERIFY(test::waitUntil([&] { return f.panel->state() == PingOrbState::off; }, 3s));
        QVERIFY(!f.panel->connectedSince());
        QVERIFY(test::waitUntil([&] { return requestsTo(f.stub, "/api/app/sessions/ps1/end").size() == 1; }));
        QTest::qWait(200);
        QCOMPARE(requestsTo(f.stub, "/api/app/sessions/ps1/end").size(), 1);
        QCOMPARE(requestsTo(f.stub, "/api/app/sessions").size(), 1);
        QVERIFY(!f.rig.engineUp);
        QStringList shown;
        for (const QList<QVariant>& notice : std::as_const(f.notices))
            shown << notice.first().toString();
        QStringList expected{QStringLiteral("اتصال قطع شد؛ داریم دوباره وصلش می‌کنیم…")};
        if (!userStops)
            expected << QStringLiteral("این سرور فعلاً در دسترس نیست.");
        QCOMPARE(shown, expected);
    }

    // A game chosen while connected: the card before connecting never shows the previous
    // game's reading; the new game is measured as soon as the connection is off.
    void gameChangeWhileConnectedMeasuresTheNewGame()
    {
        Fixture f;
        f.targets = {PingTarget{}};
        f.measured = TargetMeasurement{PingTarget{}, {PingReading(4, {40, 41, 40, 42})}};
        f.panel->refresh(true);
        QVERIFY(test::waitUntil([&] { return f.measurements == 1 && !f.panel->measurements()->busy(); }));
        QVERIFY(f.panel->measurements()->preConnect().value("title").toString().contains("g1"));
        QVERIFY(f.connectAndWait());

        f.shell.setCurrentTab(MainShellState::Games);
        f.gameId = QStringLiteral("g2");
        f.measured.reset();
        f.panel->chooseGame("g2");
        QCOMPARE(f.panel->state(), PingOrbState::off);
        const QVariantMap card = f.panel->measurements()->preConnect();
        QVERIFY2(!card.value("title").toString().contains("g1"), qPrintable(card.value("title").toString()));
        QVERIFY(test::waitUntil([&] { return f.measurements == 2; }));
        QVERIFY(f.panel->measurements()->preConnect().value("title").toString().contains("g2"));
    }

    void routeTestOpensOnlyWhileOff()
    {
        Fixture f;
        QVERIFY(!f.panel->mayOpenRouteTest()); // no servers listed
        QVERIFY(f.notices.isEmpty());
    }

    // The home measurements run only on the home tab, while off and active, at most every
    // two minutes unless forced.
    void homeRefreshRules()
    {
        Fixture f;
        f.panel->refresh(false);
        QVERIFY(test::waitUntil([&] { return f.linkChecks == 1; }));
        f.panel->refresh(false);
        f.now = f.now.addSecs(119);
        f.panel->refresh(false);
        QCOMPARE(f.linkChecks, 1);
        f.panel->refresh(true);
        QVERIFY(test::waitUntil([&] { return f.linkChecks == 2; }));
        f.now = f.now.addSecs(120);
        f.shell.setCurrentTab(MainShellState::Settings);
        f.panel->refresh(true);
        QCOMPARE(f.linkChecks, 2);
        f.shell.setCurrentTab(MainShellState::Home); // selecting the tab refreshes
        QVERIFY(test::waitUntil([&] { return f.linkChecks == 3; }));
        f.activity.onWindowEvent(WindowActivity::WindowEvent::blur);
        f.panel->refresh(true);
        QCOMPARE(f.linkChecks, 3);
        QVERIFY(f.connectAndWait());
        f.activity.onWindowEvent(WindowActivity::WindowEvent::focus);
        f.panel->refresh(true);
        QCOMPARE(f.linkChecks, 3);
    }
};

QTEST_GUILESS_MAIN(ConnectionPanelTest)
#include "connection_panel_test.moc"
