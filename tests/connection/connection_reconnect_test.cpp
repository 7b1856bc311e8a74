// A live connection found dead is built again: a dead engine, a silent gateway, a new
// default route or a wake from sleep each give one rebuild of the same game on the same
// exit, on a fresh lease, with growing pauses between attempts; the user's setting, the
// user's stop and five failures end it cleanly.
#include "api/api_error.h"
#include "latency/cancel_token.h"
#include "connection/connection_controller.h"
#include "support/connection_rig.h"
#include "support/coro_test.h"

#include <QElapsedTimer>
#include <algorithm>
#include <QTest>

using namespace velmora;
using namespace velmora::test;
using namespace std::chrono_literals;

namespace {

const QString kGame = QStringLiteral("skyreach-arena");

// A controller on the rig, its reconnect events recorded.
struct Fixture
{
    ConnectionRig rig;
    std::unique_ptr<ConnectionController> controller;
    QStringList events; // "reconnecting 0/5", "reconnecting 1/5", "reconnected", "lost: <message>"
    QList<qint64> attemptTimes;
    QElapsedTimer clock;

    explicit Fixture(std::chrono::milliseconds statusPeriod = 10s)
    {
        ConnectionTiming timing = ConnectionRig::quickTiming();
        timing.statusPeriod = statusPeriod;
        controller = std::make_unique<ConnectionController>(rig.parts(), timing);
        controller->setOnReconnecting([this](int attempt, int attempts) {
            events << QStringLiteral("reconnecting %1/%2").arg(attempt).arg(attempts);
            if (attempt > 0)
                attemptTimes << clock.elapsed();
        });
        controller->setOnReconnected([this] { events << QStringLiteral("reconnected"); });
        controller->setOnLost([this](const QString& message) { events << QStringLiteral("lost: ") + message; });
        clock.start();
    }

    ~Fixture()
    {
        runVoidTask(controller->disconnect(), 5s);
        controller->dispose();
    }

    bool connect()
    {
        return runTask(controller->connect(CancelToken::make(), kGame, QStringLiteral("de-fra"), std::nullopt)).has_value();
    }

    bool waitFor(const QString& event, std::chrono::milliseconds limit = 5s)
    {
        return waitUntil([&] { return events.contains(event); }, limit);
    }

    bool logHas(const QString& text) const
    {
        for (const QString& line : rig.logLines())
            if (line.contains(text))
                return true;
        return false;
    }
};

}

class ConnectionReconnectTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The engine's host dies: the same game on the same exit comes back on a new lease, the
    // dead one released, the console sharing looked at again; the log tells the story.
    void aDeadEngineIsBuiltAgainOnANewLease()
    {
        Fixture f(50ms);
        QVERIFY(f.connect());
        const QString first = f.rig.backend->granted.constFirst();
        f.rig.engineKilled = true;
        QVERIFY(f.waitFor(QStringLiteral("reconnected")));
        QCOMPARE(f.events, (QStringList{"reconnecting 0/5", "reconnecting 1/5", "reconnected"}));
        QVERIFY(f.controller->isConnected());
        QVERIFY(!f.controller->isReconnecting());
        QCOMPARE(f.rig.backend->granted.size(), 2);
        QVERIFY(f.rig.backend->released.contains(first));
        QVERIFY(!f.rig.backend->released.contains(f.rig.backend->granted.last()));
        QCOMPARE(f.controller->activeConfig()->lease.id, f.rig.backend->granted.last());
        QCOMPARE(f.rig.backend->leaseRequests.last().gameId, kGame);
        QCOMPARE(f.rig.backend->leaseRequests.last().nodeId, QStringLiteral("de-fra"));
        QCOMPARE(f.rig.sharingRechecks, 1);
        QVERIFY(f.logHas(QStringLiteral("تونل از کار افتاد — دوباره ساخته می‌شود")));
        QVERIFY(f.logHas(QStringLiteral("تلاش دوباره 1 از 5")));
        QVERIFY(f.logHas(QStringLiteral("اتصال دوباره برقرار شد در تلاش 1")));
    }

    // Each sign gives one rebuild; a second sign while rebuilding, or the same sign again,
    // adds none.
    void eachSignRebuildsOnce_data()
    {
        QTest::addColumn<QString>("sign");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("resume") << "resume" << "سیستم از خواب برگشت — تونل دوباره ساخته می‌شود";
        QTest::newRow("new default route") << "route" << "مسیر پیش‌فرض یا رابط شبکه عوض شد — تونل دوباره ساخته می‌شود";
        QTest::newRow("default route gone") << "no route" << "مسیر پیش‌فرض یا رابط شبکه عوض شد — تونل دوباره ساخته می‌شود";
    }

    void eachSignRebuildsOnce()
    {
        QFETCH(QString, sign);
        QFETCH(QString, logLine);
        Fixture f;
        QVERIFY(f.connect());
        QVERIFY(waitUntil([&] { return f.rig.routeReads >= 1; })); // the route it went out by
        if (sign == "resume") {
            Q_EMIT f.rig.resumeWatch->resumed();
            Q_EMIT f.rig.resumeWatch->resumed();
        } else {
            if (sign == "route")
                f.rig.route = GatewayInfo{QStringLiteral("10.0.0.1"), QStringLiteral("Ethernet"), LinkKind::cable};
            else
                f.rig.route.reset();
            for (int i = 0; i < 4; ++i)
                Q_EMIT f.rig.routeWatch->changed(); // a burst: one reading
        }
        QVERIFY(f.waitFor(QStringLiteral("reconnected")));
        QTest::qWait(300);
        QCOMPARE(f.rig.backend->granted.size(), 2);
        QCOMPARE(f.events.count(QStringLiteral("reconnecting 0/5")), 1);
        QVERIFY(f.logHas(logLine));
    }

    // A wake while the rebuilt connection still reopens (here: its DNS cache flush) is not
    // lost: another rebuild follows, and the watch is armed again after it.
    void aSignDuringTheReopeningRebuildsAgain()
    {
        Fixture f;
        QVERIFY(f.connect());
        int flushes = 0;
        f.rig.programs.on("ipconfig", "flushdns", [&](const CommandRequest&) {
            ++flushes;
            return CommandResult{0, {}};
        }).after(300ms);
        Q_EMIT f.rig.resumeWatch->resumed();
        QVERIFY(waitUntil([&] { return flushes >= 1; }, 5s));
        QCOMPARE(f.events.count(QStringLiteral("reconnected")), 0);
        Q_EMIT f.rig.resumeWatch->resumed();
        QVERIFY(waitUntil([&] { return f.events.count(QStringLiteral("reconnected")) == 2; }, 5s));
        QCOMPARE(f.rig.backend->granted.size(), 3);
        QVERIFY(f.controller->isConnected());

        // Watched again: the next wake rebuilds once more.
        QVERIFY(waitUntil([&] { return !f.controller->isReconnecting(); }, 5s));
        QTest::qWait(350);
        Q_EMIT f.rig.resumeWatch->resumed();
        QVERIFY(waitUntil([&] { return f.events.count(QStringLiteral("reconnected")) == 3; }, 5s));
        QCOMPARE(f.rig.backend->granted.size(), 4);
    }

    // Route changes that leave the default route as it was (the tunnel's own interface
    // coming up, a host route) rebuild nothing.
    void anUnchangedRouteRebuildsNothing()
    {
        Fixture f;
        QVERIFY(f.connect());
        QVERIFY(waitUntil([&] { return f.rig.routeReads >= 1; }));
        f.rig.route->kind = LinkKind::other; // read differently, same hop and adapter
        Q_EMIT f.rig.routeWatch->changed();
        QVERIFY(waitUntil([&] { return f.rig.routeReads >= 2; }));
        QTest::qWait(100);
        QVERIFY2(f.events.isEmpty(), qPrintable(f.events.join(", ") + " | " + f.rig.logLines().join(" / ")));
        QCOMPARE(f.rig.backend->granted.size(), 1);
    }

    // The backend refuses every new lease: five attempts after 1, 2, 4, 8 and 16 units of
    // pause, then the connection ends with the refusal's message and nothing stays.
    void fiveFailuresEndWithTheLastMessage()
    {
        Fixture f;
        QVERIFY(f.connect());
        const QString first = f.rig.backend->granted.constFirst();
        f.rig.backend->leaseRefusal = ApiError(QStringLiteral("node_unavailable"), QStringLiteral("این سرور فعلاً در دسترس نیست."));
        Q_EMIT f.rig.resumeWatch->resumed();
        QVERIFY(f.waitFor(QStringLiteral("lost: این سرور فعلاً در دسترس نیست."), 5s));
        QCOMPARE(f.events, (QStringList{"reconnecting 0/5", "reconnecting 1/5", "reconnecting 2/5", "reconnecting 3/5",
                                        "reconnecting 4/5", "reconnecting 5/5", "lost: این سرور فعلاً در دسترس نیست."}));
        QCOMPARE(f.rig.backend->leaseRequests.size(), 6);
        // The pauses grow: each gap at least the spacing given, and each longer than the last.
        const QList<qint64>& t = f.attemptTimes;
        QCOMPARE(t.size(), 5);
        for (int i = 1; i < t.size(); ++i)
            QVERIFY2(t[i] - t[i - 1] >= (20 << i) * 95 / 100, qPrintable(QStringLiteral("gap %1: %2 ms").arg(i).arg(t[i] - t[i - 1])));
        QVERIFY(!f.controller->isConnected());
        QVERIFY(!f.controller->isReconnecting());
        QVERIFY(!f.rig.engineUp);
        QVERIFY(!f.rig.pinned);
        QVERIFY(f.rig.backend->released.contains(first));
        QVERIFY(f.logHas(QStringLiteral("بعد از 5 تلاش، اتصال پایان یافت")));
    }

    // The user's stop while it waits between attempts: no more attempts, and nothing told.
    void aDisconnectStopsTheRebuilding()
    {
        Fixture f;
        QVERIFY(f.connect());
        f.rig.backend->leaseRefusal = ApiError(QStringLiteral("node_unavailable"), QStringLiteral("نه"));
        Q_EMIT f.rig.resumeWatch->resumed();
        QVERIFY(f.waitFor(QStringLiteral("reconnecting 2/5")));
        QVERIFY(runVoidTask(f.controller->disconnect(false)));
        const qsizetype requests = f.rig.backend->leaseRequests.size();
        QTest::qWait(700);
        QCOMPARE(f.rig.backend->leaseRequests.size(), requests);
        QVERIFY(!f.events.contains(QStringLiteral("reconnected")));
        QVERIFY(std::none_of(f.events.begin(), f.events.end(), [](const QString& e) { return e.startsWith("lost"); }));
        QVERIFY(!f.controller->isReconnecting());
        QVERIFY(!f.rig.engineUp);
    }

    // With rebuilding turned off, a wake leaves the connection alone and a dead engine ends
    // it as before.
    void theSettingTurnsItOff()
    {
        Fixture f(50ms);
        f.rig.reconnect = false;
        QVERIFY(f.connect());
        Q_EMIT f.rig.resumeWatch->resumed();
        QTest::qWait(150);
        QVERIFY(f.events.isEmpty());
        QVERIFY(f.controller->isConnected());
        f.rig.engineKilled = true;
        QVERIFY(f.waitFor(QStringLiteral("lost: تونل از کار افتاد و اتصال قطع شد. دوباره وصل شو.")));
        QCOMPARE(f.events.size(), 1);
        QCOMPARE(f.rig.backend->granted.size(), 1);
        QVERIFY(!f.controller->isConnected());
    }

    // The gateway stops answering: the third silent poll in a row starts the rebuild, which
    // succeeds once the gateway answers again.
    void aSilentGatewayIsBuiltAgainAfterThreePolls()
    {
        Fixture f(40ms);
        QVERIFY(f.connect());
        int pollsBefore = 0;
        f.controller->setOnGatewayReading([&](const PingReading&) { ++pollsBefore; });
        QVERIFY(waitUntil([&] { return pollsBefore >= 1; }));
        f.rig.gatewayAnswersFrom = 0;
        int silentPolls = 0;
        f.controller->setOnGatewayReading([&](const PingReading& reading) {
            if (reading.samples().isEmpty())
                ++silentPolls;
        });
        QVERIFY(f.waitFor(QStringLiteral("reconnecting 0/5")));
        QCOMPARE(silentPolls, 3);
        f.rig.gatewayAnswersFrom = 1;
        QVERIFY(f.waitFor(QStringLiteral("reconnected")));
        QVERIFY(f.logHas(QStringLiteral("دروازه در سه بررسی پیاپی جواب نداد — تونل مرده است")));
    }
};

QTEST_GUILESS_MAIN(ConnectionReconnectTest)
#include "connection_reconnect_test.moc"
