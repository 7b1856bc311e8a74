/*
 * Drives SessionReporter against a local HTTP stub that answers each method and path with a canned
 * response and records every request. Each test scripts the device, session, heartbeat and end
 * endpoints and runs the reporter's coroutines to completion with runTask or runVoidTask. It then
 * checks the recorded request bodies, the reporter's session state and the messages passed to the
 * revocation callback. Heartbeat tests shorten the period to 100 ms and poll with waitUntil, since
 * the heartbeat runs on its own timer.
 */
#include "api/sessions_api.h"
#include "app/session_reporter.h"
#include "app/settings_store.h"
#include "support/coro_test.h"
#include "support/http_stub.h"
#include "support/temp_data_dir.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace velmora;
using namespace std::chrono_literals;

namespace {
// The session that successful start and end answers return; its id ps1 fixes the heartbeat and end
// paths scripted below.
const QByteArray kSession = R"({"id":"ps1","gameId":"g1","startedAt":"2026-12-15T10:00:00Z"})";
// An error body with code session_revoked; the tests expect its message to reach the revocation
// callback unchanged.
const QByteArray kRevoked = R"({"code":"session_revoked","message":"نشست شما باطل شد.","fields":{}})";

QJsonObject bodyOf(const test::StubRequest& request)
{
    return QJsonDocument::fromJson(request.body).object();
}

int count(const test::HttpStub& stub, const QByteArray& path)
{
    int n = 0;
    // Prefix match, so counting "/api/app/sessions" would also count a session's heartbeat and end
    // calls; callers pass the most specific path they mean.
    for (const auto& r : stub.requests())
        n += r.target.startsWith(path) ? 1 : 0;
    return n;
}
}

class SessionReporterTest : public QObject
{
    Q_OBJECT
    test::TempDataDir m_dir;

    std::unique_ptr<SessionReporter> makeReporter(test::HttpStub& stub, QStringList& revoked,
                                                   std::chrono::milliseconds period = 60s)
    {
        // Static, so it is made once, from the first test object's data folder, and shared by
        // every reporter in this class.
        static SettingsStore store(m_dir.file("settings.json"));
        // The callback captures revoked by reference; each test declares revoked before the
        // reporter, so the list outlives it. The 60 s default keeps the heartbeat from firing in
        // tests that don't look at it.
        return std::make_unique<SessionReporter>(std::make_unique<SessionsApi>("tok", stub.baseUrl()), store,
                                                 [&revoked](const QString& m) { revoked << m; }, period);
    }

private Q_SLOTS:
    void failedRegistrationStartsWithNullDevice()
    {
        test::HttpStub stub;
        stub.respond("POST", "/api/app/devices", test::StubResponse::json(500, "{}"));
        stub.respond("POST", "/api/app/sessions", test::StubResponse::json(200, kSession));
        QStringList revoked;
        auto reporter = makeReporter(stub, revoked);
        reporter->registerDevice("host", "\"Debian GNU/Linux 12\" 6.1");
        // waitUntil only sees the request arrive; the short wait after it lets the 500 answer be
        // handled before deviceId is read.
        QVERIFY(test::waitUntil([&] { return count(stub, "/api/app/devices") == 1; }));
        QTest::qWait(50);
        QVERIFY(!reporter->deviceId());
        // With no device id and no ping value, the start body carries both as JSON null rather
        // than leaving them out.
        const auto started = test::runTask(reporter->startPlaySession("g1", std::nullopt));
        QVERIFY(started.value_or(false));
        const QJsonObject body = bodyOf(stub.requests().last());
        QVERIFY(body.value("deviceId").isNull());
        QVERIFY(body.value("pingBefore").isNull());
        QCOMPARE(body.value("gameId").toString(), QString("g1"));
        QCOMPARE(reporter->playSessionId().value_or(""), QString("ps1"));
        QVERIFY(reporter->heartbeatRunning());
    }

    void heartbeatNotFoundStopsAndEndSendsNothing()
    {
        test::HttpStub stub;
        stub.respond("POST", "/api/app/sessions", test::StubResponse::json(200, kSession));
        stub.respond("POST", "/api/app/sessions/ps1/heartbeat",
                     test::StubResponse::json(404, R"({"code":"not_found","message":"x","fields":{}})"));
        QStringList revoked;
        auto reporter = makeReporter(stub, revoked, 100ms);
        QVERIFY(test::runTask(reporter->startPlaySession("g1", 42)).value_or(false));
        // A 404 not_found heartbeat stops the timer and drops the session id without calling the
        // revocation callback.
        QVERIFY(test::waitUntil([&] { return !reporter->heartbeatRunning(); }, 3s));
        QVERIFY(!reporter->playSessionId());
        // With the session already forgotten, ending sends no request to the old session's end
        // path.
        QVERIFY(test::runVoidTask(reporter->endPlaySession(30)));
        QCOMPARE(count(stub, "/api/app/sessions/ps1/end"), 0);
        QVERIFY(revoked.isEmpty());
    }

    void revokedHeartbeatCallsTheHandlerAndForgetsTheSession()
    {
        test::HttpStub stub;
        stub.respond("POST", "/api/app/sessions", test::StubResponse::json(200, kSession));
        stub.respond("POST", "/api/app/sessions/ps1/heartbeat", test::StubResponse::json(401, kRevoked));
        QStringList revoked;
        auto reporter = makeReporter(stub, revoked, 100ms);
        QVERIFY(test::runTask(reporter->startPlaySession("g1", 42)).value_or(false));
        // A 401 whose code is session_revoked passes its message to the callback once and clears
        // the session and the timer.
        QVERIFY(test::waitUntil([&] { return !revoked.isEmpty(); }, 3s));
        QCOMPARE(revoked, QStringList({QString::fromUtf8("نشست شما باطل شد.")}));
        QVERIFY(!reporter->playSessionId());
        QVERIFY(!reporter->heartbeatRunning());
    }

    void unauthorizedHeartbeatKeepsTheSession()
    {
        test::HttpStub stub;
        stub.respond("POST", "/api/app/sessions", test::StubResponse::json(200, kSession));
        stub.respond("POST", "/api/app/sessions/ps1/heartbeat",
                     test::StubResponse::json(401, R"({"code":"unauthorized","message":"x","fields":{}})"));
        QStringList revoked;
        auto reporter = makeReporter(stub, revoked, 100ms);
        QVERIFY(test::runTask(reporter->startPlaySession("g1", 42)).value_or(false));
        // A 401 with any other code keeps the session and the timer, so a second heartbeat goes
        // out.
        QVERIFY(test::waitUntil([&] { return count(stub, "/api/app/sessions/ps1/heartbeat") >= 2; }, 3s));
        QVERIFY(revoked.isEmpty());
        QVERIFY(reporter->playSessionId());
    }

    void revokedStartReturnsFalse()
    {
        test::HttpStub stub;
        stub.respond("POST", "/api/app/sessions", test::StubResponse::json(401, kRevoked));
        QStringList revoked;
        auto reporter = makeReporter(stub, revoked);
        // The start finishes with a value, false, rather than with no value, and the callback runs
        // once.
        const auto started = test::runTask(reporter->startPlaySession("g1", 1));
        QVERIFY(started.has_value());
        QVERIFY(!*started);
        QCOMPARE(revoked.size(), 1);
    }

    void endSendsPingAfterOnce()
    {
        test::HttpStub stub;
        stub.respond("POST", "/api/app/sessions", test::StubResponse::json(200, kSession));
        stub.respond("POST", "/api/app/sessions/ps1/end", test::StubResponse::json(200, kSession));
        QStringList revoked;
        auto reporter = makeReporter(stub, revoked);
        QVERIFY(test::runTask(reporter->startPlaySession("g1", 80)).value_or(false));
        QVERIFY(test::runVoidTask(reporter->endPlaySession(35)));
        // The first end clears the session, so the second sends nothing; the single end request's
        // body holds pingAfter 35.
        QVERIFY(test::runVoidTask(reporter->endPlaySession(35)));
        QCOMPARE(count(stub, "/api/app/sessions/ps1/end"), 1);
        QCOMPARE(bodyOf(stub.requests().last()).value("pingAfter").toInt(), 35);
    }
};

QTEST_GUILESS_MAIN(SessionReporterTest)
#include "session_reporter_test.moc"
