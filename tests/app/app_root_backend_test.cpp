// The account session's lifecycle against the development backend: which answers end the
// login, what is shown afterwards, and what the backend hears of it.
#include "app/app_root.h"
#include "app/session_reporter.h"
#include "app/settings_store.h"
#include "app/token_vault.h"
#include "platform/data_protection.h"
#include "support/coro_test.h"
#include "support/dev_server_fixture.h"
#include "support/temp_data_dir.h"
#include "ui/login_model.h"

#include <QJsonDocument>
#include <QTest>

using namespace velmora;
using namespace std::chrono_literals;

namespace {
// The same phone is used for the backend login and for the session stored in the vault.
const QString kPhone = QStringLiteral("9121234567");
const QString kGame = QStringLiteral("skyreach-arena");
// The server's request counts are keyed by method and path in this form.
const QString kLogout = QStringLiteral("POST /api/app/auth/logout");

// Builds a counter key for a play-session call: id s1 and what heartbeat give "POST
// /api/app/sessions/s1/heartbeat".
QString sessionPath(const QString& id, const QString& what)
{
    return QStringLiteral("POST /api/app/sessions/") + id + QLatin1Char('/') + what;
}

// One start of the program over a session stored by an earlier run. The store outlives it,
// as the program's does: late answers of its clients may still reach the store.
struct ProgramStart
{
    SettingsStore& store;
    std::unique_ptr<AppRoot> root;

    // Reads what an earlier run stored, points the root at the test backend, and shortens the
    // heartbeat period to 100 ms so that heartbeats arrive within the tests' waits.
    ProgramStart(SettingsStore& store, TokenVault& vault, const QString& backendUrl)
        : store(store)
    {
        StartupValues values = readStartupValues(store, vault);
        values.backendUrl = backendUrl;
        root = std::make_unique<AppRoot>(store, vault, values);
        root->setHeartbeatPeriod(100ms);
        AppRoot::setInstance(root.get());
    }
    // Clears the global instance in the destructor body, which runs before the root member is
    // destroyed.
    ~ProgramStart() { AppRoot::setInstance(nullptr); }

    // Null once the login has ended, as the revocation test expects, so callers check it before
    // use.
    SessionReporter* reporter() { return root->services().reporter.get(); }
    // A session counts as stored while either the phone or the sealed token remains in the
    // settings.
    bool sessionStored() { return store.readText(SettingsStore::kPhone) || store.readText(SettingsStore::kTokenSealed); }
};
}

class AppRootBackendTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<test::DevServerFixture> m_server;
    test::TempDataDir m_dir;
    // Members are set up in declaration order, so the directory exists before the store and the
    // store before the vault. All three outlive every ProgramStart in a slot.
    SettingsStore m_store{m_dir.file("settings.json")};
    TokenVault m_vault{m_store, platform::createDataProtection()};
    QString m_token;

    // The message the backend gives for this token now (what the login screen must show).
    QString backendMessage()
    {
        // Reads the message field of the backend's answer to the current token, which holds the
        // error text once the token is refused.
        return m_server->get(QStringLiteral("/api/app/me"), m_token).json.value(QStringLiteral("message")).toString();
    }

    // Starts the program, waits for the device registration, then opens a play session.
    std::optional<QString> startPlaying(ProgramStart& program)
    {
        // Each step returns nullopt on failure, so the caller fails at a single check.
        program.root->start();
        if (!test::waitUntil([&] { return program.reporter() && program.reporter()->deviceId(); }))
            return std::nullopt;
        // A task that yields no result and one that yields false both count as failure.
        if (!test::runTask(program.reporter()->startPlaySession(kGame, 90)).value_or(false))
            return std::nullopt;
        return program.reporter()->playSessionId();
    }

private Q_SLOTS:
    void init()
    {
        // A fresh server for each slot keeps sessions and faults from leaking between tests.
        m_server = std::make_unique<test::DevServerFixture>();
        QVERIFY2(m_server->start(), qPrintable(m_server->error()));
        m_token = m_server->login(kPhone);
        QVERIFY(!m_token.isEmpty());
        // Stores the token as an earlier run would have, then clears the counts so the login
        // request is not counted.
        m_vault.storeSession(kPhone, m_token);
        m_server->clearRequestCounts();
    }
    void cleanup()
    {
        // Stops this slot's server before the next init starts a new one.
        m_server.reset();
    }

    void revokedHeartbeatShowsTheMessageOnceWithoutTellingTheServer()
    {
        ProgramStart program(m_store, m_vault, m_server->baseUrl());
        const std::optional<QString> playId = startPlaying(program);
        QVERIFY(playId);
        // Waits for a first heartbeat so that the revocation lands on a running play session.
        QVERIFY(test::waitUntil([&] { return m_server->requestCount(sessionPath(*playId, "heartbeat")) >= 1; }));

        // After the revocation the root must lose its login, token and reporter, and the stored
        // session must be wiped.
        QCOMPARE(m_server->post(QStringLiteral("/__dev/revoke"), {{QStringLiteral("token"), m_token}}).status, 200);
        QVERIFY(test::waitUntil([&] { return !program.root->loggedIn(); }));
        QVERIFY(!program.root->hasToken());
        QVERIFY(!program.root->services().reporter);
        QVERIFY(!program.sessionStored());

        const QString message = backendMessage();
        QVERIFY(!message.isEmpty());
        // Only the first login model shows the message; a second one created afterwards finds it
        // empty.
        LoginModel first;
        QCOMPARE(first.errorText(), message);
        LoginModel second;
        QVERIFY(second.errorText().isEmpty());

        QTest::qWait(300); // room for any late call
        QCOMPARE(m_server->requestCount(kLogout), 0);
        // The revocation forgot the play session: no end goes out for it.
        QCOMPARE(m_server->requestCount(sessionPath(*playId, "end")), 0);
    }

    void unauthorizedHeartbeatKeepsTheSession()
    {
        ProgramStart program(m_store, m_vault, m_server->baseUrl());
        const std::optional<QString> playId = startPlaying(program);
        QVERIFY(playId);
        // Makes the server answer this session's heartbeat with 401 and an unauthorized body,
        // which, unlike a revocation, must leave the login intact.
        const QJsonObject fault{{QStringLiteral("method"), QStringLiteral("POST")},
                                {QStringLiteral("path"), QStringLiteral("/api/app/sessions/") + *playId + QStringLiteral("/heartbeat")},
                                {QStringLiteral("status"), 401},
                                {QStringLiteral("body"), QString::fromUtf8(R"({"code":"unauthorized","message":"نشستت معتبر نیست.","fields":{}})")}};
        QCOMPARE(m_server->post(QStringLiteral("/__dev/faults"), fault).status, 200);
        // Counts restart here, so three heartbeats after the fault show the loop kept running
        // through the refusals.
        m_server->clearRequestCounts();

        QVERIFY(test::waitUntil([&] { return m_server->requestCount(sessionPath(*playId, "heartbeat")) >= 3; }));
        QVERIFY(program.root->loggedIn());
        QVERIFY(program.root->hasToken());
        QCOMPARE(program.reporter()->playSessionId(), playId);
        QVERIFY(program.reporter()->heartbeatRunning());
        QVERIFY(program.sessionStored());
        QCOMPARE(m_server->requestCount(kLogout), 0);
    }

    void profileAnswerAtStart_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("endsLogin");
        QTest::newRow("revoked") << "revoked" << true;
        QTest::newRow("unauthorized: logged out elsewhere") << "logged out" << true;
        QTest::newRow("server failure") << "500" << false;
        QTest::newRow("profile") << "ok" << false;
    }
    void profileAnswerAtStart()
    {
        QFETCH(QString, answer);
        QFETCH(bool, endsLogin);
        // Sets up each case on the server before the program starts, so its first profile fetch
        // meets it.
        if (answer == QLatin1String("revoked"))
            m_server->post(QStringLiteral("/__dev/revoke"), {{QStringLiteral("token"), m_token}});
        else if (answer == QLatin1String("logged out"))
            QCOMPARE(m_server->post(QStringLiteral("/api/app/auth/logout"), {}, m_token).status, 200);
        else if (answer == QLatin1String("500"))
            m_server->post(QStringLiteral("/__dev/faults"), {{QStringLiteral("path"), QStringLiteral("/api/app/me")},
                                                            {QStringLiteral("status"), 500}});
        // The expected message is read before the program runs; cases that keep the login expect
        // none.
        const QString expected = endsLogin ? backendMessage() : QString();
        m_server->clearRequestCounts();

        ProgramStart program(m_store, m_vault, m_server->baseUrl());
        QVERIFY(program.root->loggedIn());
        program.root->start();
        // The start must fetch the profile exactly once.
        QVERIFY(test::waitUntil([&] { return m_server->requestCount(QStringLiteral("GET /api/app/me")) == 1; }));
        // For cases that keep the login, the 1 s wait may time out without failing, since a server
        // failure gives neither outcome.
        QVERIFY(test::waitUntil([&] { return !program.root->loggedIn() || program.root->profile(); }, 1s) || !endsLogin);

        QCOMPARE(!program.root->loggedIn(), endsLogin);
        QCOMPARE(program.sessionStored(), !endsLogin);
        // Only the ok answer leaves a profile; a server failure keeps the login without one.
        QCOMPARE(program.root->profile().has_value(), answer == QLatin1String("ok"));
        // No case ends the login by calling the backend's logout.
        QCOMPARE(m_server->requestCount(kLogout), 0);
        LoginModel login;
        QCOMPARE(login.errorText(), expected);
    }

    void logoutDuringAPlaySessionEndsItOnceAndTellsTheServer()
    {
        ProgramStart program(m_store, m_vault, m_server->baseUrl());
        const std::optional<QString> playId = startPlaying(program);
        QVERIFY(playId);

        // loggedIn turns false at once, while the end and logout requests reach the server later.
        program.root->logout();
        QVERIFY(!program.root->loggedIn());
        QVERIFY(test::waitUntil([&] {
            return m_server->requestCount(sessionPath(*playId, "end")) == 1 && m_server->requestCount(kLogout) == 1;
        }));
        // A heartbeat count taken once both requests are seen must not grow afterwards, which
        // shows the heartbeat loop has stopped.
        const int heartbeats = m_server->requestCount(sessionPath(*playId, "heartbeat"));
        QTest::qWait(400); // four heartbeat periods
        QCOMPARE(m_server->requestCount(sessionPath(*playId, "end")), 1);
        QCOMPARE(m_server->requestCount(sessionPath(*playId, "heartbeat")), heartbeats);
        QVERIFY(!program.sessionStored());

        // The backend ended both the login and the play session (the end went out first: after
        // the server's logout it would have been refused).
        QCOMPARE(m_server->get(QStringLiteral("/api/app/me"), m_token).code(), QStringLiteral("unauthorized"));
        // A fresh login shows the play session is gone: its heartbeat is answered with not_found
        // even under a valid token.
        const QString again = m_server->login(kPhone);
        QCOMPARE(m_server->post(QStringLiteral("/api/app/sessions/") + *playId + QStringLiteral("/heartbeat"), {}, again).code(),
                 QStringLiteral("not_found"));

        // The next login registers the device again.
        LoginResult result;
        // Only the token and phone are filled, which is enough for onLoggedIn to register the
        // device once more.
        result.token = again;
        result.profile.phone = kPhone;
        m_server->clearRequestCounts();
        program.root->onLoggedIn(result);
        QVERIFY(test::waitUntil([&] { return program.reporter() && program.reporter()->deviceId(); }));
        QCOMPARE(m_server->requestCount(QStringLiteral("POST /api/app/devices")), 1);
    }
};

QTEST_GUILESS_MAIN(AppRootBackendTest)
#include "app_root_backend_test.moc"
