// Play sessions: start, heartbeat, end, lapse, ownership, and the statistics built from them.
#include "support/dev_server_fixture.h"

#include <QtTest>

using namespace velmora::test;

// Each test gets a fresh server and a fresh login from init, and the fixture clock starts over
// with it.
class PlaySessionRoutesTest : public QObject {
    Q_OBJECT
    std::unique_ptr<DevServerFixture> server;
    QString token;

    // An empty owner falls back to the test's own token. Passing another account's token starts
    // the session as that account.
    HttpResult start(const QJsonObject& body, const QString& owner = {})
    {
        return server->post(QStringLiteral("/api/app/sessions"), body, owner.isEmpty() ? token : owner);
    }

private slots:
    void init()
    {
        server = std::make_unique<DevServerFixture>();
        QVERIFY2(server->start(), qPrintable(server->error()));
        token = server->login(QStringLiteral("9198765432"));
        QVERIFY(!token.isEmpty());
    }
    void cleanup() { server.reset(); }

    void sessionLifecycleBuildsStatistics()
    {
        // A device is registered first, so the start can name one that this account owns.
        const QString device = server->post(QStringLiteral("/api/app/devices"),
                                            {{QStringLiteral("fingerprint"), QStringLiteral("f")}, {QStringLiteral("name"), QStringLiteral("pc")}},
                                            token).json.value(QStringLiteral("id")).toString();
        const HttpResult started = start({{QStringLiteral("gameId"), QStringLiteral("neon-drift")},
                                          {QStringLiteral("deviceId"), device},
                                          {QStringLiteral("pingBefore"), 120}});
        QCOMPARE(started.status, 200);
        const QString id = started.json.value(QStringLiteral("id")).toString();
        QCOMPARE(started.json.value(QStringLiteral("gameId")).toString(), QStringLiteral("neon-drift"));
        QCOMPARE(started.json.value(QStringLiteral("pingBefore")).toInt(), 120);
        QVERIFY(started.json.value(QStringLiteral("endedAt")).isNull());
        QVERIFY(started.json.value(QStringLiteral("pingAfter")).isNull());

        // Two heartbeats a minute apart, then an end 30 s later, make 150 seconds in all. That
        // comes out as totalMinutes 2, so part minutes are dropped. pingBefore 120 and pingAfter
        // 60 give an averagePingImprovement of 50.0, matching (120 - 60) / 120 as a percentage.
        for (int minute = 0; minute < 2; ++minute) {
            server->clock.advanceSeconds(60);
            QCOMPARE(server->post(QStringLiteral("/api/app/sessions/") + id + QStringLiteral("/heartbeat"), {}, token).status, 200);
        }
        server->clock.advanceSeconds(30);
        const HttpResult ended = server->post(QStringLiteral("/api/app/sessions/") + id + QStringLiteral("/end"),
                                              {{QStringLiteral("pingAfter"), 60}}, token);
        QCOMPARE(ended.status, 200);
        QCOMPARE(ended.json.value(QStringLiteral("pingAfter")).toInt(), 60);
        // endedAt equals the fixture clock's now, down to milliseconds, so the server takes its
        // time from that clock.
        QCOMPARE(QDateTime::fromString(ended.json.value(QStringLiteral("endedAt")).toString(), Qt::ISODateWithMs), server->clock.now);

        const QJsonObject me = server->get(QStringLiteral("/api/app/me"), token).json;
        QCOMPARE(me.value(QStringLiteral("totalSessions")).toInt(), 1);
        QCOMPARE(me.value(QStringLiteral("totalMinutes")).toInt(), 2);
        QCOMPARE(me.value(QStringLiteral("averagePingImprovement")).toDouble(), 50.0);

        // An ended session takes no more heartbeats.
        const HttpResult late = server->post(QStringLiteral("/api/app/sessions/") + id + QStringLiteral("/heartbeat"), {}, token);
        // A heartbeat for an ended session gets the same 404 not_found as one for an unknown id.
        QCOMPARE(late.status, 404);
        QCOMPARE(late.code(), QStringLiteral("not_found"));
    }

    void startWithoutDeviceOrPing()
    {
        // deviceId and pingBefore may be explicit nulls, and pingBefore then comes back null.
        const HttpResult started = start({{QStringLiteral("gameId"), QStringLiteral("frostline")},
                                          {QStringLiteral("deviceId"), QJsonValue::Null},
                                          {QStringLiteral("pingBefore"), QJsonValue::Null}});
        QCOMPARE(started.status, 200);
        QVERIFY(started.json.value(QStringLiteral("pingBefore")).isNull());
    }

    void heartbeatForUnknownSessionIsNotFound()
    {
        const HttpResult result = server->post(QStringLiteral("/api/app/sessions/ps-999/heartbeat"), {}, token);
        QCOMPARE(result.status, 404);
        QCOMPARE(result.code(), QStringLiteral("not_found"));
        QCOMPARE(server->post(QStringLiteral("/api/app/sessions/ps-999/end"), {}, token).code(), QStringLiteral("not_found"));
    }

    void anotherAccountsSessionIsNotFound()
    {
        const QString id = start({{QStringLiteral("gameId"), QStringLiteral("frostline")}}).json.value(QStringLiteral("id")).toString();
        // Another account's token gets not_found, just like an unknown id. The owner's heartbeat
        // afterwards still succeeds, so the stranger's attempts left the session alone.
        server->clock.advanceSeconds(61);
        const QString stranger = server->login(QStringLiteral("9121234567"));
        QCOMPARE(server->post(QStringLiteral("/api/app/sessions/") + id + QStringLiteral("/heartbeat"), {}, stranger).code(),
                 QStringLiteral("not_found"));
        QCOMPARE(server->post(QStringLiteral("/api/app/sessions/") + id + QStringLiteral("/end"), {}, stranger).code(),
                 QStringLiteral("not_found"));
        QCOMPARE(server->post(QStringLiteral("/api/app/sessions/") + id + QStringLiteral("/heartbeat"), {}, token).status, 200);
    }

    // After a heartbeat at 60 s, 181 seconds of silence are enough for the session to lapse. Its
    // length stops at the last heartbeat, 60 s, which is why totalMinutes is 1 and not 4.
    void sessionWithoutHeartbeatsLapses()
    {
        const QString id = start({{QStringLiteral("gameId"), QStringLiteral("frostline")}}).json.value(QStringLiteral("id")).toString();
        server->clock.advanceSeconds(60);
        QCOMPARE(server->post(QStringLiteral("/api/app/sessions/") + id + QStringLiteral("/heartbeat"), {}, token).status, 200);
        server->clock.advanceSeconds(181);
        QCOMPARE(server->post(QStringLiteral("/api/app/sessions/") + id + QStringLiteral("/heartbeat"), {}, token).code(),
                 QStringLiteral("not_found"));
        // It counts until its last heartbeat.
        QCOMPARE(server->get(QStringLiteral("/api/app/me"), token).json.value(QStringLiteral("totalMinutes")).toInt(), 1);
    }

    // Each row names the field the error must point at. d-77 is not this account's device, -5 is
    // refused as negative, and the text "12" is not taken as a number.
    void startIsValidated_data()
    {
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QString>("field");
        QTest::newRow("unknown game") << QJsonObject{{"gameId", "nope"}} << "gameId";
        QTest::newRow("missing game") << QJsonObject{} << "gameId";
        QTest::newRow("someone else's device") << QJsonObject{{"gameId", "frostline"}, {"deviceId", "d-77"}} << "deviceId";
        QTest::newRow("negative ping") << QJsonObject{{"gameId", "frostline"}, {"pingBefore", -5}} << "pingBefore";
        QTest::newRow("ping as text") << QJsonObject{{"gameId", "frostline"}, {"pingBefore", "12"}} << "pingBefore";
    }
    void startIsValidated()
    {
        QFETCH(QJsonObject, body);
        QFETCH(QString, field);
        const HttpResult result = start(body);
        QCOMPARE(result.status, 400);
        QCOMPARE(result.code(), QStringLiteral("validation_failed"));
        // field(name) reads that field's entry in the error's fields object; it must name the
        // field at fault.
        QVERIFY(!result.field(field).isEmpty());
    }
};

QTEST_GUILESS_MAIN(PlaySessionRoutesTest)
#include "play_session_routes_test.moc"
