// Sign-in, the profile, revocation and play-session reports through AccountApi and
// SessionsApi against the development backend.
#include "api/account_api.h"
#include "api/api_error.h"
#include "api/sessions_api.h"
#include "support/coro_test.h"
#include "support/dev_server_fixture.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTest>

using namespace velmora;

namespace {
const QString kSeeded = QStringLiteral("9121234567"); // an account of the seed, with a plan and past sessions
const QString kFresh = QStringLiteral("9350001122");   // no account yet

// Signs in with the development backend's code: it asks for a code and sends back the devCode from
// the challenge. An absent devCode is passed on as an empty string.
QCoro::Task<LoginResult> signIn(AccountApi& api, QString phone)
{
    const OtpChallenge challenge = co_await api.requestCode(phone);
    co_return co_await api.verifyCode(phone, challenge.devCode.value_or(QString()), QStringLiteral("fp-contract"));
}
}

// Each test function and each data row gets its own backend through init and cleanup. Rate limits,
// pending codes and the account made for kFresh therefore never carry over between cases.
class AccountContractTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<test::DevServerFixture> m_server;
    // This is rebuilt in init against the new server's base URL, because each backend has its own
    // address.
    std::unique_ptr<AccountApi> m_account;

private Q_SLOTS:
    // kFresh has no account when each case starts only because a new backend is started here each
    // time.
    void init()
    {
        m_server = std::make_unique<test::DevServerFixture>();
        QVERIFY2(m_server->start(), qPrintable(m_server->error()));
        m_account = std::make_unique<AccountApi>(m_server->baseUrl());
    }
    void cleanup()
    {
        // The API object is released before the backend it points at.
        m_account.reset();
        m_server.reset();
    }

    // Checks that a code request reports a five-digit development code and positive expiry and
    // resend waits. It also checks that a second request right away is refused with a retry wait.
    void codeRequestCarriesTheDevelopmentCodeAndTheWaits()
    {
        const auto challenge = test::runTask(m_account->requestCode(kFresh));
        QVERIFY(challenge);
        QVERIFY(challenge->devCode);
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{5}$")).match(*challenge->devCode).hasMatch(),
                 qPrintable(*challenge->devCode));
        QVERIFY(challenge->expiresInSeconds > 0);
        QVERIFY(challenge->resendAfterSeconds > 0);

        // Asking again too early is refused, with the wait in a field the login screen reads.
        const auto early = test::runTaskExpectingThrow<ApiError>(m_account->requestCode(kFresh));
        QVERIFY(early);
        QVERIFY(!early->message.isEmpty());
        bool ok = false;
        const int retryAfter = early->fields.value(QStringLiteral("retryAfter")).toInt(&ok);
        // The wait must parse as an integer and stay in the range 1 to resendAfterSeconds. Time
        // has passed since the first answer, so it may be less but never more.
        QVERIFY2(ok && retryAfter > 0 && retryAfter <= challenge->resendAfterSeconds,
                 qPrintable(early->fields.value(QStringLiteral("retryAfter"))));
    }

    void loginRoundTripReadsTheProfile_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<bool>("newUser");
        QTest::addColumn<bool>("pastSessions");
        // A first sign-in creates the account, so there are no past sessions yet.
        QTest::newRow("first login makes the account") << kFresh << true << false;
        // The seeded account already has sessions, so its profile carries totals and an average.
        QTest::newRow("known account") << kSeeded << false << true;
    }
    void loginRoundTripReadsTheProfile()
    {
        QFETCH(QString, phone);
        QFETCH(bool, newUser);
        QFETCH(bool, pastSessions);
        const auto result = test::runTask(signIn(*m_account, phone));
        QVERIFY(result);
        QVERIFY(!result->token.isEmpty());
        QVERIFY(result->expiresAt > QDateTime::currentDateTimeUtc());
        QCOMPARE(result->isNewUser, newUser);
        QCOMPARE(result->profile.phone, phone);
        QVERIFY(result->profile.subscription); // a trial for a new account

        const auto profile = test::runTask(m_account->fetchProfile(result->token));
        QVERIFY(profile);
        QCOMPARE(profile->id, result->profile.id);
        QCOMPARE(profile->phone, phone);
        // Both checks follow pastSessions: a new account has zero sessions and therefore no
        // average improvement.
        QCOMPARE(profile->totalSessions > 0, pastSessions);
        QCOMPARE(profile->averagePingImprovement.has_value(), pastSessions);
    }

    void refusedCodes_data()
    {
        QTest::addColumn<bool>("wrongDigits");
        QTest::addColumn<qint64>("waitSeconds");
        QTest::addColumn<QString>("code");
        // The real code is kept, with no wait, so only the wrong digits can cause the refusal.
        QTest::newRow("wrong digits") << true << qint64(0) << "invalid_code";
        // The right digits are kept, and the backend clock is moved an hour ahead so that the code
        // has expired.
        QTest::newRow("expired") << false << qint64(60 * 60) << "code_expired";
    }
    void refusedCodes()
    {
        QFETCH(bool, wrongDigits);
        QFETCH(qint64, waitSeconds);
        QFETCH(QString, code);
        const auto challenge = test::runTask(m_account->requestCode(kFresh));
        QVERIFY(challenge && challenge->devCode);
        QString typed = *challenge->devCode;
        if (wrongDigits)
            typed = typed == QStringLiteral("11111") ? QStringLiteral("22222") : QStringLiteral("11111");
        // The backend's clock is moved forward, so no real time passes; advancing by 0 leaves the
        // code valid.
        m_server->clock.advanceSeconds(waitSeconds);
        const auto refused = test::runTaskExpectingThrow<ApiError>(m_account->verifyCode(kFresh, typed, "fp"));
        QVERIFY(refused);
        QCOMPARE(refused->code, code);
        // Both refusals share status 400, so the client must tell them apart by code.
        QCOMPARE(refused->status, std::optional<int>(400));
        QVERIFY(!refused->message.isEmpty());
    }

    // After a revocation every call of the login answers "session_revoked"; after the login
    // is ended by the user, "unauthorized". These are the two codes the client acts on.
    void endedLoginsAnswerTheCodesTheClientActsOn()
    {
        const auto revoked = test::runTask(signIn(*m_account, kSeeded));
        const auto loggedOut = test::runTask(signIn(*m_account, kFresh));
        QVERIFY(revoked && loggedOut);
        // The development endpoint revokes the first login from the server side.
        QCOMPARE(m_server->post(QStringLiteral("/__dev/revoke"), {{QStringLiteral("token"), revoked->token}}).status, 200);
        QVERIFY(test::runVoidTask(m_account->logoutSession(loggedOut->token)));

        const auto meRevoked = test::runTaskExpectingThrow<ApiError>(m_account->fetchProfile(revoked->token));
        QVERIFY(meRevoked);
        QCOMPARE(meRevoked->code, QStringLiteral("session_revoked"));
        QCOMPARE(meRevoked->status, std::optional<int>(401));
        QVERIFY(!meRevoked->message.isEmpty());
        // The revoked code is not limited to the profile call: SessionsApi with the same token
        // gets it too.
        SessionsApi sessions(revoked->token, m_server->baseUrl());
        const auto deviceRevoked = test::runTaskExpectingThrow<ApiError>(
            sessions.registerDevice(DeviceInfo{QStringLiteral("fp"), QStringLiteral("host"), QStringLiteral("os")}));
        QVERIFY(deviceRevoked);
        QCOMPARE(deviceRevoked->code, QStringLiteral("session_revoked"));

        const auto meLoggedOut = test::runTaskExpectingThrow<ApiError>(m_account->fetchProfile(loggedOut->token));
        QVERIFY(meLoggedOut);
        QCOMPARE(meLoggedOut->code, QStringLiteral("unauthorized"));
        // A token the backend never issued gets the same code as one that was logged out.
        const auto unknown = test::runTaskExpectingThrow<ApiError>(m_account->fetchProfile(QStringLiteral("no-such-token")));
        QVERIFY(unknown);
        QCOMPARE(unknown->code, QStringLiteral("unauthorized"));
    }

    // Ten minutes of play with ping going from 140 to 70 ms makes a profile with one session, 10
    // minutes and an improvement of 50. That is the 70 ms drop as a share of 140 ms, not the 70 ms
    // itself.
    void playSessionReportsFeedTheStatistics()
    {
        const auto login = test::runTask(signIn(*m_account, kFresh));
        QVERIFY(login);
        SessionsApi sessions(login->token, m_server->baseUrl());
        const auto device = test::runTask(sessions.registerDevice(
            DeviceInfo{QStringLiteral("fp-1"), QStringLiteral("desk"), QStringLiteral("Debian GNU/Linux 12 (Build 6)")}));
        QVERIFY(device);
        QVERIFY(!device->id.isEmpty());
        QCOMPARE(device->name, QStringLiteral("desk"));

        const auto started = test::runTask(sessions.startPlaySession(QStringLiteral("neon-drift"), device->id, 140));
        QVERIFY(started);
        QCOMPARE(started->gameId, QStringLiteral("neon-drift"));
        QCOMPARE(started->pingBefore, std::optional<int>(140));
        QVERIFY(!started->endedAt);
        // Ten minutes of play, a heartbeat every two.
        for (int i = 0; i < 5; ++i) {
            // 5 × 120 s = 600 s = the 10 minutes checked in totalMinutes below.
            m_server->clock.advanceSeconds(120);
            QVERIFY(test::runVoidTask(sessions.heartbeat(started->id)));
        }
        // 70 is the ping after the session, the second half of the improvement worked out below.
        const auto ended = test::runTask(sessions.endPlaySession(started->id, 70));
        QVERIFY(ended);
        QCOMPARE(ended->id, started->id);
        QVERIFY(ended->endedAt);
        QCOMPARE(ended->pingAfter, std::optional<int>(70));

        // An ended session takes no more heartbeats: the client stops on "not_found".
        const auto late = test::runTaskExpectingThrow<ApiError>(sessions.heartbeat(started->id));
        QVERIFY(late);
        QCOMPARE(late->code, QStringLiteral("not_found"));

        const auto profile = test::runTask(m_account->fetchProfile(login->token));
        QVERIFY(profile);
        QCOMPARE(profile->totalSessions, 1);
        QCOMPARE(profile->totalMinutes, 10);
        QVERIFY(profile->averagePingImprovement);
        QCOMPARE(qRound(*profile->averagePingImprovement), 50);
    }

    // Both the device and the pings are optional: a session started and ended without them keeps
    // both ping fields empty.
    void playSessionWithoutDeviceOrPingIsAccepted()
    {
        const auto login = test::runTask(signIn(*m_account, kFresh));
        QVERIFY(login);
        SessionsApi sessions(login->token, m_server->baseUrl());
        const auto started = test::runTask(sessions.startPlaySession(QStringLiteral("neon-drift"), std::nullopt, std::nullopt));
        QVERIFY(started);
        QVERIFY(!started->pingBefore);
        const auto ended = test::runTask(sessions.endPlaySession(started->id, std::nullopt));
        QVERIFY(ended && ended->endedAt);
        QVERIFY(!ended->pingAfter);
    }
};

QTEST_GUILESS_MAIN(AccountContractTest)
#include "account_contract_test.moc"
