// Login, profile, devices and revocation against the running development backend.
#include "support/dev_server_fixture.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QtTest>

using namespace velmora::test;

class AuthRoutesTest : public QObject {
    Q_OBJECT
    std::unique_ptr<DevServerFixture> server;

    // Asks for a login code with only a phone in the body.
    HttpResult requestCode(const QString& phone)
    {
        return server->post(QStringLiteral("/api/app/auth/request-code"), {{QStringLiteral("phone"), phone}});
    }
    // Verifies a code with the fixed fingerprint "fp", so repeated logins look like the same
    // device.
    HttpResult verify(const QString& phone, const QString& code)
    {
        return server->post(QStringLiteral("/api/app/auth/verify"), {{QStringLiteral("phone"), phone},
                                                                     {QStringLiteral("code"), code},
                                                                     {QStringLiteral("fingerprint"), QStringLiteral("fp")}});
    }

private slots:
    // Each test gets a fresh backend, so codes, resend windows and attempt counters start clean.
    void init()
    {
        server = std::make_unique<DevServerFixture>();
        QVERIFY2(server->start(), qPrintable(server->error()));
    }
    void cleanup() { server.reset(); }

    void loginRoundTripForSeededAccount()
    {
        const HttpResult code = requestCode(QStringLiteral("9121234567"));
        QCOMPARE(code.status, 200);
        // The dev backend returns the code itself as five digits. The 120 s expiry and 60 s resend
        // window are the figures the later tests step around with 121 s and 61 s.
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{5}$")).match(code.json.value(QStringLiteral("devCode")).toString()).hasMatch());
        QCOMPARE(code.json.value(QStringLiteral("expiresInSeconds")).toInt(), 120);
        QCOMPARE(code.json.value(QStringLiteral("resendAfterSeconds")).toInt(), 60);

        const HttpResult login = verify(QStringLiteral("9121234567"), code.json.value(QStringLiteral("devCode")).toString());
        QCOMPARE(login.status, 200);
        QCOMPARE(login.json.value(QStringLiteral("isNewUser")).toBool(true), false);
        const QString token = login.json.value(QStringLiteral("token")).toString();
        QVERIFY(token.size() >= 40);
        // The token's expiry is compared with the fixture clock, not wall time.
        QVERIFY(QDateTime::fromString(login.json.value(QStringLiteral("expiresAt")).toString(), Qt::ISODateWithMs) > server->clock.now);

        const HttpResult me = server->get(QStringLiteral("/api/app/me"), token);
        QCOMPARE(me.status, 200);
        QCOMPARE(me.json.value(QStringLiteral("phone")).toString(), QStringLiteral("9121234567"));
        QCOMPARE(me.json.value(QStringLiteral("subscription")).toObject().value(QStringLiteral("planId")).toString(),
                 QStringLiteral("pro-90"));
        // Five seeded sessions: 95 + 130 + 48 + 62 + 210 minutes; the mean of (before - after) / before.
        QCOMPARE(me.json.value(QStringLiteral("totalSessions")).toInt(), 5);
        QCOMPARE(me.json.value(QStringLiteral("totalMinutes")).toInt(), 545);
        // The average is compared as an exact double.
        QCOMPARE(me.json.value(QStringLiteral("averagePingImprovement")).toDouble(), 49.0);

        // The same code cannot be used twice.
        QCOMPARE(verify(QStringLiteral("9121234567"), code.json.value(QStringLiteral("devCode")).toString()).code(),
                 QStringLiteral("code_expired"));
    }

    void newPhoneCreatesAccountWithTrial()
    {
        const QString phone = QStringLiteral("9198765432");
        const HttpResult code = requestCode(phone);
        const HttpResult login = verify(phone, code.json.value(QStringLiteral("devCode")).toString());
        QCOMPARE(login.json.value(QStringLiteral("isNewUser")).toBool(), true);
        const QJsonObject profile = login.json.value(QStringLiteral("profile")).toObject();
        QCOMPARE(profile.value(QStringLiteral("totalSessions")).toInt(), 0);
        // An account with no sessions has null, not zero, for the average improvement.
        QVERIFY(profile.value(QStringLiteral("averagePingImprovement")).isNull());
        QCOMPARE(profile.value(QStringLiteral("subscription")).toObject().value(QStringLiteral("planId")).toString(),
                 QStringLiteral("trial-3"));
        // A second login is not new.
        server->clock.advanceSeconds(61);
        const HttpResult again = verify(phone, requestCode(phone).json.value(QStringLiteral("devCode")).toString());
        QCOMPARE(again.json.value(QStringLiteral("isNewUser")).toBool(true), false);
        // The second login returns the same profile id, so no second account was made.
        QCOMPARE(again.json.value(QStringLiteral("profile")).toObject().value(QStringLiteral("id")),
                 profile.value(QStringLiteral("id")));
    }

    void earlyRepeatIsRefusedWithRetryAfter()
    {
        QCOMPARE(requestCode(QStringLiteral("9121234567")).status, 200);
        // 20 s into the 60 s window, the retry is refused with 60 - 20 = 40 seconds left, in both
        // the body field and the header. After 40 more seconds the window is over.
        server->clock.advanceSeconds(20);
        const HttpResult early = requestCode(QStringLiteral("9121234567"));
        QCOMPARE(early.status, 429);
        QCOMPARE(early.code(), QStringLiteral("too_many_requests"));
        QCOMPARE(early.field(QStringLiteral("retryAfter")), QStringLiteral("40"));
        QCOMPARE(early.headers.value("retry-after"), QByteArray("40"));
        server->clock.advanceSeconds(40);
        QCOMPARE(requestCode(QStringLiteral("9121234567")).status, 200);
    }

    void wrongAndExpiredCodes()
    {
        const QString phone = QStringLiteral("9121234567");
        const QString code = requestCode(phone).json.value(QStringLiteral("devCode")).toString();
        // The wrong code is guaranteed to differ from the real one: 22222 is used only when the
        // real code is 11111.
        const QString wrong = code == QStringLiteral("11111") ? QStringLiteral("22222") : QStringLiteral("11111");
        const HttpResult refused = verify(phone, wrong);
        QCOMPARE(refused.status, 400);
        QCOMPARE(refused.code(), QStringLiteral("invalid_code"));
        // 121 s is one second past the 120 s expiry, so even the correct code is then expired.
        server->clock.advanceSeconds(121);
        QCOMPARE(verify(phone, code).code(), QStringLiteral("code_expired"));
    }

    void fiveWrongCodesBurnTheChallenge()
    {
        const QString phone = QStringLiteral("9121234567");
        const QString code = requestCode(phone).json.value(QStringLiteral("devCode")).toString();
        const QString wrong = code == QStringLiteral("11111") ? QStringLiteral("22222") : QStringLiteral("11111");
        // Four wrong tries answer invalid_code and the fifth answers too_many_attempts. After
        // that, the challenge is gone, so the right code reads as expired.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(verify(phone, wrong).code(), QStringLiteral("invalid_code"));
        QCOMPARE(verify(phone, wrong).code(), QStringLiteral("too_many_attempts"));
        QCOMPARE(verify(phone, code).code(), QStringLiteral("code_expired"));
    }

    void phoneIsValidated_data()
    {
        // Raw bodies let rows send a missing phone and a JSON number, which a string-valued object
        // would not express. The other rows cover 11 digits with a leading zero, a leading 8, and
        // a letter.
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("missing") << QByteArray("{}");
        QTest::newRow("leading zero") << QByteArray(R"({"phone":"09121234567"})");
        QTest::newRow("starts with 8") << QByteArray(R"({"phone":"8121234567"})");
        QTest::newRow("letters") << QByteArray(R"({"phone":"912123456a"})");
        QTest::newRow("a number") << QByteArray(R"({"phone":9121234567})");
    }
    void phoneIsValidated()
    {
        QFETCH(QByteArray, body);
        const HttpResult result = server->send("POST", QStringLiteral("/api/app/auth/request-code"), body);
        QCOMPARE(result.status, 400);
        QCOMPARE(result.code(), QStringLiteral("validation_failed"));
        QVERIFY(!result.field(QStringLiteral("phone")).isEmpty());
    }

    void missingOrUnknownTokenIsUnauthorized_data()
    {
        QTest::addColumn<QByteArray>("authorization");
        QTest::newRow("none") << QByteArray();
        QTest::newRow("unknown bearer") << QByteArray("Bearer not-a-token");
        QTest::newRow("other scheme") << QByteArray("Basic dXNlcjpwYXNz");
        QTest::newRow("empty bearer") << QByteArray("Bearer ");
    }
    void missingOrUnknownTokenIsUnauthorized()
    {
        QFETCH(QByteArray, authorization);
        // Each authorization variant is tried on four protected routes. The request is built by
        // hand so the row's exact header value, or no header, is sent.
        for (const QString& path : {QStringLiteral("/api/app/me"), QStringLiteral("/api/app/games"),
                                    QStringLiteral("/api/app/support/tickets"), QStringLiteral("/api/app/servers")}) {
            QNetworkAccessManager network;
            QNetworkRequest request(QUrl(server->baseUrl() + path));
            // The "none" row sends no authorization header at all.
            if (!authorization.isEmpty())
                request.setRawHeader("authorization", authorization);
            std::unique_ptr<QNetworkReply> reply(network.get(request));
            // QTRY_VERIFY keeps the event loop running until the reply finishes or its default
            // timeout passes.
            QTRY_VERIFY(reply->isFinished());
            QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 401);
            QCOMPARE(QJsonDocument::fromJson(reply->readAll()).object().value(QStringLiteral("code")).toString(),
                     QStringLiteral("unauthorized"));
        }
    }

    void logoutEndsTheToken()
    {
        const QString token = server->login(QStringLiteral("9121234567"));
        QCOMPARE(server->post(QStringLiteral("/api/app/auth/logout"), {}, token).status, 200);
        QCOMPARE(server->get(QStringLiteral("/api/app/me"), token).code(), QStringLiteral("unauthorized"));
    }

    void expiredTokenIsUnauthorized()
    {
        const QString token = server->login(QStringLiteral("9121234567"));
        // 31 days on the fixture clock takes the token past its expiry.
        server->clock.advanceSeconds(31LL * 86400);
        QCOMPARE(server->get(QStringLiteral("/api/app/me"), token).code(), QStringLiteral("unauthorized"));
    }

    void revokedTokenAnswersSessionRevoked()
    {
        // Two logins on the same account with different device names. The 61 s step keeps the
        // second code request out of the resend window.
        const QString revoked = server->login(QStringLiteral("9121234567"), QStringLiteral("pc-1"));
        server->clock.advanceSeconds(61);
        const QString other = server->login(QStringLiteral("9121234567"), QStringLiteral("pc-2"));
        // Revoking by token reports how many sessions it ended: here 1.
        const HttpResult control = server->post(QStringLiteral("/__dev/revoke"), {{QStringLiteral("token"), revoked}});
        QCOMPARE(control.json.value(QStringLiteral("revoked")).toInt(), 1);

        const HttpResult me = server->get(QStringLiteral("/api/app/me"), revoked);
        QCOMPARE(me.status, 401);
        QCOMPARE(me.code(), QStringLiteral("session_revoked"));
        QVERIFY(!me.json.value(QStringLiteral("message")).toString().isEmpty());
        // Even a made-up session id gets the session_revoked answer, and the other device's token
        // still works.
        QCOMPARE(server->post(QStringLiteral("/api/app/sessions/x/heartbeat"), {}, revoked).code(),
                 QStringLiteral("session_revoked"));
        QCOMPARE(server->get(QStringLiteral("/api/app/me"), other).status, 200);

        // Revoking by phone takes every live session of the account.
        QCOMPARE(server->post(QStringLiteral("/__dev/revoke"), {{QStringLiteral("phone"), QStringLiteral("9121234567")}})
                     .json.value(QStringLiteral("revoked")).toInt(), 1);
        QCOMPARE(server->get(QStringLiteral("/api/app/me"), other).code(), QStringLiteral("session_revoked"));
    }

    void deviceRegistrationKeepsOneIdPerFingerprint()
    {
        const QString token = server->login(QStringLiteral("9121234567"));
        const QJsonObject info{{QStringLiteral("fingerprint"), QStringLiteral("abc")},
                               {QStringLiteral("name"), QStringLiteral("DESKTOP-1")},
                               {QStringLiteral("os"), QStringLiteral("Windows 11 Pro (Build 22631)")}};
        const HttpResult first = server->post(QStringLiteral("/api/app/devices"), info, token);
        QCOMPARE(first.status, 200);
        QCOMPARE(first.json.value(QStringLiteral("name")).toString(), QStringLiteral("DESKTOP-1"));
        QCOMPARE(first.json.value(QStringLiteral("os")).toString(), QStringLiteral("Windows 11 Pro (Build 22631)"));
        // Registering the same fingerprint again returns the first device id.
        const HttpResult again = server->post(QStringLiteral("/api/app/devices"), info, token);
        QCOMPARE(again.json.value(QStringLiteral("id")), first.json.value(QStringLiteral("id")));
        // A body without fingerprint and with a number for name gets a field message for each.
        const HttpResult missing = server->post(QStringLiteral("/api/app/devices"), {{QStringLiteral("name"), 5}}, token);
        QCOMPARE(missing.code(), QStringLiteral("validation_failed"));
        QVERIFY(!missing.field(QStringLiteral("fingerprint")).isEmpty());
        QVERIFY(!missing.field(QStringLiteral("name")).isEmpty());
    }
};

QTEST_GUILESS_MAIN(AuthRoutesTest)
#include "auth_routes_test.moc"
