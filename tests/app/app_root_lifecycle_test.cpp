/*
 * Drives AppRoot through sign-in, sign-out and revocation against an HttpStub, which answers each
 * request path with a canned JSON body and records every request it gets. Each test builds a
 * Fixture, whose root reads its start-up values from a settings store in its own temporary folder.
 * The test then calls start() or onLoggedIn() and polls with waitUntil while the event loop runs.
 * The count helper tallies recorded requests per path, and that is how the tests prove a server
 * logout or a play-session end was sent once or not at all. LoginModel instances created after a
 * forced logout read the message the root left for them, and only the first one gets it.
 */
#include "api/records/login_result.h"
#include "app/app_root.h"
#include "app/session_reporter.h"
#include "app/main_shell_state.h"
#include "app/shell_catalogue.h"
#include "app/settings_store.h"
#include "app/token_vault.h"
#include "platform/data_protection.h"
#include "support/coro_test.h"
#include "support/http_stub.h"
#include "support/temp_data_dir.h"
#include "ui/login_model.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTest>

using namespace velmora;
using namespace std::chrono_literals;

namespace {
// The profile GET /api/app/me returns when the stored token is accepted; it carries no
// subscription.
const QByteArray kProfile =
    R"({"id":"u1","phone":"9121234567","status":"active","createdAt":"2026-01-01T00:00:00Z","subscription":null})";
// The play session the stub hands out; its id ps1 is what the heartbeat and end paths are built
// from.
const QByteArray kSession = R"({"id":"ps1","gameId":"g1","startedAt":"2026-12-15T10:00:00Z"})";
const QByteArray kDevice = R"({"id":"d1","name":"host"})";

// Counts recorded requests whose target equals path exactly, whatever their method.
int count(const test::HttpStub& stub, const QByteArray& path)
{
    int n = 0;
    for (const auto& r : stub.requests())
        n += r.target == path ? 1 : 0;
    return n;
}

// A root as start-up builds it, over a store in its own folder.
struct Fixture
{
    test::TempDataDir dir;
    SettingsStore store{dir.file("settings.json")};
    TokenVault vault{store, platform::createDataProtection()};
    std::unique_ptr<AppRoot> root;

    // With signedIn, a session is sealed into the vault before the start-up values are read, so
    // the root starts logged in; only the backend URL is replaced.
    explicit Fixture(test::HttpStub& stub, bool signedIn)
    {
        if (signedIn)
            vault.storeSession("9121234567", "tok-1");
        StartupValues values = readStartupValues(store, vault);
        values.backendUrl = stub.baseUrl();
        root = std::make_unique<AppRoot>(store, vault, values);
        AppRoot::setInstance(root.get());
    }
};
}

class AppRootLifecycleTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A 401 on the profile request at start ends the session locally: the sealed token is removed
    // from the store and no logout request is sent.
    void unauthorizedProfileAtStartLogsOut()
    {
        test::HttpStub stub;
        stub.respond("GET", "/api/app/me",
                     test::StubResponse::json(401, R"({"code":"unauthorized","message":"دوباره وارد شو.","fields":{}})"));
        Fixture f(stub, true);
        QVERIFY(f.root->loggedIn());
        f.root->start();
        QVERIFY(test::waitUntil([&] { return !f.root->loggedIn(); }));
        QVERIFY(!f.store.readText(SettingsStore::kTokenSealed));
        QCOMPARE(count(stub, "/api/app/auth/logout"), 0);
        // The first LoginModel gets the message text from the 401 body.
        LoginModel first;
        QCOMPARE(first.errorText(), QString::fromUtf8("دوباره وارد شو."));
        LoginModel second; // shown once only
        QVERIFY(second.errorText().isEmpty());
    }

    void revokedHeartbeatEndsTheLoginWithoutTellingTheServer()
    {
        test::HttpStub stub;
        stub.respond("GET", "/api/app/me", test::StubResponse::json(200, kProfile));
        stub.respond("POST", "/api/app/devices", test::StubResponse::json(200, kDevice));
        stub.respond("POST", "/api/app/sessions", test::StubResponse::json(200, kSession));
        stub.respond("POST", "/api/app/sessions/ps1/heartbeat",
                     test::StubResponse::json(401, R"({"code":"session_revoked","message":"از دستگاه دیگری وارد شدی.","fields":{}})"));
        Fixture f(stub, true);
        f.root->start();
        SessionReporter* reporter = f.root->services().reporter.get();
        QVERIFY(reporter);
        // runTask returns an optional, and value_or(false) treats a task that did not finish the
        // same as a failed start.
        QVERIFY(test::runTask(reporter->startPlaySession("g1", 50)).value_or(false));
        // The heartbeat period is a minute; shorten the running timer.
        auto* heartbeat = reporter->findChild<QTimer*>();
        QVERIFY(heartbeat && heartbeat->isActive());
        heartbeat->start(50);
        // The heartbeat's 401 with session_revoked logs out locally, and the message from its body
        // goes to the next login screen.
        QVERIFY(test::waitUntil([&] { return !f.root->loggedIn(); }));
        QCOMPARE(count(stub, "/api/app/auth/logout"), 0);
        LoginModel login;
        QCOMPARE(login.errorText(), QString::fromUtf8("از دستگاه دیگری وارد شدی."));
    }

    void logoutWithAnOpenPlaySessionEndsItOnceAndTellsTheServer()
    {
        test::HttpStub stub;
        stub.respond("GET", "/api/app/me", test::StubResponse::json(200, kProfile));
        stub.respond("POST", "/api/app/devices", test::StubResponse::json(200, kDevice));
        stub.respond("POST", "/api/app/sessions", test::StubResponse::json(200, kSession));
        stub.respond("POST", "/api/app/sessions/ps1/end", test::StubResponse::json(200, kSession));
        stub.respond("POST", "/api/app/auth/logout", test::StubResponse::json(200, "{}"));
        Fixture f(stub, true);
        f.root->start();
        QVERIFY(test::runTask(f.root->services().reporter->startPlaySession("g1", 50)).value_or(false));
        // logout returns with loggedIn already false; the session end and the server logout are
        // sent afterwards, asynchronously.
        f.root->logout();
        QVERIFY(!f.root->loggedIn());
        QVERIFY(test::waitUntil([&] {
            return count(stub, "/api/app/sessions/ps1/end") == 1 && count(stub, "/api/app/auth/logout") == 1;
        }));
        // The extra wait gives a second end request time to arrive, so the count of 1 proves the
        // end was sent only once.
        QTest::qWait(100);
        QCOMPARE(count(stub, "/api/app/sessions/ps1/end"), 1);
        // Logout removes the stored phone and resets the support, content and reporter services.
        QVERIFY(!f.store.readText(SettingsStore::kPhone));
        QVERIFY(!f.root->services().support && !f.root->services().content && !f.root->services().reporter);
    }

    // The device registration itself is revoked, so the logout starts from inside the reporter's
    // own request.
    void aRevokedRegistrationReleasesTheReporterAfterItsCall()
    {
        test::HttpStub stub;
        stub.respond("GET", "/api/app/me", test::StubResponse::json(200, kProfile));
        stub.respond("POST", "/api/app/devices",
                     test::StubResponse::json(401, R"({"code":"session_revoked","message":"از دستگاه دیگری وارد شدی.","fields":{}})"));
        Fixture f(stub, true);
        f.root->start();
        QPointer<SessionReporter> reporter = f.root->services().reporter.get();
        QVERIFY(reporter);
        bool loggedInAtRelease = true;
        // The lambda records loggedIn at the moment the reporter is destroyed; false means the
        // logout had finished before the reporter was released.
        connect(reporter, &QObject::destroyed, this, [&] { loggedInAtRelease = f.root->loggedIn(); });
        QVERIFY(test::waitUntil([&] { return !f.root->loggedIn(); }));
        // The QPointer turns null when the reporter is destroyed.
        QVERIFY(test::waitUntil([&] { return reporter.isNull(); }));
        // Released from the event loop after the revocation call returned, not inside it.
        QVERIFY(!loggedInAtRelease);
    }

    // Both the end and the logout requests hang, so only the root's own time limits can finish the
    // logout; the 8 s wait and the 9000 ms bound are the ceilings the test puts on them.
    void logoutWithAnUnreachableBackendEndsWithinTheBound()
    {
        test::HttpStub stub;
        stub.respond("GET", "/api/app/me", test::StubResponse::json(200, kProfile));
        stub.respond("POST", "/api/app/devices", test::StubResponse::json(200, kDevice));
        stub.respond("POST", "/api/app/sessions", test::StubResponse::json(200, kSession));
        test::StubResponse hanging;
        hanging.hang = true;
        stub.respond("POST", "/api/app/sessions/ps1/end", hanging);
        stub.respond("POST", "/api/app/auth/logout", hanging);
        Fixture f(stub, true);
        f.root->start();
        QVERIFY(test::runTask(f.root->services().reporter->startPlaySession("g1", 50)).value_or(false));
        QElapsedTimer timer;
        timer.start();
        f.root->logout();
        // The end goes first; the server's logout follows within a few seconds all the same.
        QVERIFY(test::waitUntil([&] { return count(stub, "/api/app/auth/logout") == 1; }, 8s));
        QCOMPARE(count(stub, "/api/app/sessions/ps1/end"), 1);
        // serverLogoutPending turns false once the hanging logout request has been given up.
        QVERIFY(test::waitUntil([&] { return !f.root->serverLogoutPending(); }, 10s));
        qInfo("logout with an unreachable backend ended after %lld ms", timer.elapsed());
        QVERIFY(timer.elapsed() < 9000);
    }

    // Only the end hangs here, and the logout would be answered, so the logout is still pending
    // because it waits behind the end.
    void aLogoutStillWaitingIsSentAtExit()
    {
        test::HttpStub stub;
        stub.respond("GET", "/api/app/me", test::StubResponse::json(200, kProfile));
        stub.respond("POST", "/api/app/devices", test::StubResponse::json(200, kDevice));
        stub.respond("POST", "/api/app/sessions", test::StubResponse::json(200, kSession));
        test::StubResponse hanging;
        hanging.hang = true;
        stub.respond("POST", "/api/app/sessions/ps1/end", hanging);
        stub.respond("POST", "/api/app/auth/logout", test::StubResponse::json(200, "{}"));
        Fixture f(stub, true);
        f.root->start();
        QVERIFY(test::runTask(f.root->services().reporter->startPlaySession("g1", 50)).value_or(false));
        f.root->logout();
        QVERIFY(f.root->serverLogoutPending());
        // The window closes while the logout waits for the end: the exit sends it at once.
        QElapsedTimer timer;
        timer.start();
        // finishLogoutForExit sends the logout without waiting for the end; the coroutine must
        // finish within 5 s, and the check below wants under 3 s.
        QVERIFY(test::runVoidTask(f.root->finishLogoutForExit(), 5s));
        QCOMPARE(count(stub, "/api/app/auth/logout"), 1);
        QVERIFY(timer.elapsed() < 3000);
        QVERIFY(!f.root->serverLogoutPending());
    }

    // A settings file the store cannot parse leaves the root logged out, and the first login
    // screen reports it.
    void aDamagedSettingsFileIsToldOnceOnTheLoginScreen()
    {
        test::HttpStub stub;
        test::TempDataDir dir;
        QFile damaged(dir.file("settings.json"));
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        // The text stops partway through a value, leaving the JSON object unterminated.
        damaged.write("{\"velmora.session.phone\": \"912");
        damaged.close();
        SettingsStore store(dir.file("settings.json"));
        TokenVault vault(store, platform::createDataProtection());
        StartupValues values = readStartupValues(store, vault);
        values.backendUrl = stub.baseUrl();
        AppRoot root(store, vault, values);
        AppRoot::setInstance(&root);
        QVERIFY(!root.loggedIn());
        LoginModel first;
        QCOMPARE(first.errorText(), QString::fromUtf8("تنظیمات ذخیرهشده خوانده نشد؛ دوباره وارد شو."));
        LoginModel second;
        QVERIFY(second.errorText().isEmpty());
    }

    // Choosing another game through a catalogue with no sources ends the open play session with a
    // null pingAfter and keeps the login.
    void choosingAnotherGameEndsTheOpenPlaySessionWithoutAPing()
    {
        test::HttpStub stub;
        stub.respond("GET", "/api/app/me", test::StubResponse::json(200, kProfile));
        stub.respond("POST", "/api/app/devices", test::StubResponse::json(200, kDevice));
        stub.respond("POST", "/api/app/sessions", test::StubResponse::json(200, kSession));
        stub.respond("POST", "/api/app/sessions/ps1/end", test::StubResponse::json(200, kSession));
        Fixture f(stub, true);
        f.root->start();
        QVERIFY(test::runTask(f.root->services().reporter->startPlaySession("g1", 50)).value_or(false));
        ShellCatalogue catalogue(f.root.get(), ShellCatalogue::Sources{});
        catalogue.selectGame(QStringLiteral("g2"));
        QVERIFY(test::waitUntil([&] { return count(stub, "/api/app/sessions/ps1/end") == 1; }));
        for (const auto& r : stub.requests()) {
            if (r.target == "/api/app/sessions/ps1/end")
                QCOMPARE(r.body, QByteArray(R"({"pingAfter":null})"));
        }
        QVERIFY(f.root->loggedIn());
    }

    // onLoggedIn seals the new token into the store, builds the services and starts device
    // registration; the device id appears once POST /api/app/devices has been answered.
    void loginStoresTheSessionAndBuildsServices()
    {
        test::HttpStub stub;
        stub.respond("POST", "/api/app/devices", test::StubResponse::json(200, kDevice));
        Fixture f(stub, false);
        QVERIFY(!f.root->loggedIn());
        LoginResult result;
        result.token = "tok-new";
        result.profile.phone = "9350001111";
        f.root->onLoggedIn(result);
        QVERIFY(f.root->loggedIn());
        QVERIFY(f.root->services().reporter && f.root->services().games && f.root->services().support);
        QVERIFY(f.store.readText(SettingsStore::kTokenSealed));
        QCOMPARE(f.vault.readToken().value_or(""), QString("tok-new"));
        // The device id comes from kDevice after the registration call returns.
        QVERIFY(test::waitUntil([&] { return f.root->services().reporter->deviceId().has_value(); }));
    }
};

QTEST_GUILESS_MAIN(AppRootLifecycleTest)
#include "app_root_lifecycle_test.moc"
