// What the front end does with bad input, oversized bodies, unknown paths and methods, and
// the faults and delays the control surface asks for.
#include "support/dev_server_fixture.h"

#include <QJsonArray>
#include <QTcpSocket>
#include <QtTest>

using namespace velmora::test;

// init builds a fresh server for each test and cleanup drops it, so faults and request counts from
// one test never reach the next.
class HttpFrontendTest : public QObject {
    Q_OBJECT
    std::unique_ptr<DevServerFixture> server;
    QString token;

private slots:
    void init()
    {
        server = std::make_unique<DevServerFixture>();
        QVERIFY2(server->start(), qPrintable(server->error()));
        // The token authorizes the /api/app calls. The control paths below are called without it.
        token = server->login(QStringLiteral("9121234567"));
        QVERIFY(!token.isEmpty());
    }
    void cleanup() { server.reset(); }

    void badBodiesGetAnErrorBody_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        // A body that is not a JSON object gets bad_request. An object whose fields have the wrong
        // type gets validation_failed.
        QTest::newRow("malformed JSON") << "/api/app/devices" << QByteArray("{\"name\": ") << 400 << "bad_request";
        QTest::newRow("array body") << "/api/app/sessions" << QByteArray("[1,2]") << 400 << "bad_request";
        QTest::newRow("not JSON at all") << "/api/app/support/tickets" << QByteArray("hello") << 400 << "bad_request";
        QTest::newRow("wrong type") << "/api/app/sessions" << QByteArray(R"({"gameId": 12})") << 400 << "validation_failed";
        // 12.5 for pingBefore is refused because integer fields take no fractions, even though
        // JSON has only one number type.
        QTest::newRow("fraction for an integer") << "/api/app/sessions"
                                                 << QByteArray(R"({"gameId":"neon-drift","pingBefore":12.5})") << 400
                                                 << "validation_failed";
        // JSON and uploads have separate limits. A 70 KiB subject goes past the 64 KiB JSON limit,
        // and a 5 MiB image goes past the 4 MiB upload limit.
        QTest::newRow("JSON over 64 KiB") << "/api/app/support/tickets"
                                          << QByteArray("{\"subject\":\"" + QByteArray(70 * 1024, 'a') + "\"}") << 413
                                          << "payload_too_large";
        QTest::newRow("upload over 4 MiB") << "/api/app/support/tickets/t-1/images"
                                           << QByteArray(5 * 1024 * 1024, 'x') << 413 << "payload_too_large";
    }
    void badBodiesGetAnErrorBody()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, code);
        const HttpResult result = server->send("POST", path, body, token);
        QCOMPARE(result.status, status);
        QCOMPARE(result.code(), code);
        // Every error body carries a non-empty message and a fields object, even when no single
        // field is at fault.
        QVERIFY(!result.json.value(QStringLiteral("message")).toString().isEmpty());
        QVERIFY(result.json.value(QStringLiteral("fields")).isObject());
        // The server is still there.
        QCOMPARE(server->get(QStringLiteral("/api/app/me"), token).status, 200);
    }

    void unknownPathsAndMethods()
    {
        const HttpResult unknown = server->get(QStringLiteral("/api/app/nothing-here"), token);
        QCOMPARE(unknown.status, 404);
        QCOMPARE(unknown.code(), QStringLiteral("not_found"));
        // A known path with the wrong method gets 405, and the Allow header reads exactly GET for
        // /api/app/me.
        const HttpResult wrongMethod = server->send("DELETE", QStringLiteral("/api/app/me"), {}, token);
        QCOMPARE(wrongMethod.status, 405);
        QCOMPARE(wrongMethod.code(), QStringLiteral("method_not_allowed"));
        QCOMPARE(wrongMethod.headers.value("allow"), QByteArray("GET"));
        // An unrecognized method name also gets 405, not 404.
        const HttpResult odd = server->send("BREW", QStringLiteral("/api/app/me"), {}, token);
        QCOMPARE(odd.status, 405);
    }

    // A raw socket is used so that only the head is sent. 104857600 bytes is 100 MiB. The 413 must
    // arrive with no body written, and the server must then close the connection.
    void announcedOversizedUploadIsRefusedBeforeItArrives()
    {
        // A head that announces 100 MiB gets its 413 at once, without the body ever being sent.
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, QUrl(server->baseUrl()).port());
        QVERIFY(socket.waitForConnected(3000));
        socket.write("POST /api/app/support/tickets/t-1/images HTTP/1.1\r\nHost: x\r\nContent-Type: image/png\r\n"
                     "Content-Length: 104857600\r\nAuthorization: Bearer " + token.toUtf8() + "\r\n\r\n");
        QByteArray answer;
        // readAll is appended inside the retrying macro, so pieces that arrive over several polls
        // collect in answer.
        QTRY_VERIFY_WITH_TIMEOUT((answer += socket.readAll()).contains("payload_too_large"), 5000);
        QVERIFY(answer.startsWith("HTTP/1.1 413"));
        QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QAbstractSocket::UnconnectedState, 5000);
        QCOMPARE(server->get(QStringLiteral("/api/app/me"), token).status, 200);
    }

    void chunkedBodyIsRefused()
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, QUrl(server->baseUrl()).port());
        QVERIFY(socket.waitForConnected(3000));
        // Only bodies with a Content-Length are taken. Chunked encoding gets 411 length_required
        // even when it carries a well-formed chunk.
        socket.write("POST /api/app/devices HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n");
        QByteArray answer;
        QTRY_VERIFY_WITH_TIMEOUT((answer += socket.readAll()).contains("length_required"), 5000);
        QVERIFY(answer.startsWith("HTTP/1.1 411"));
    }

    // The three requests share one socket. Each waits for its own answer, containing
    // totalSessions, before the next is written, so the connection must stay open after every
    // response.
    void keepAliveConnectionServesSeveralRequests()
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, QUrl(server->baseUrl()).port());
        QVERIFY(socket.waitForConnected(3000));
        for (int i = 0; i < 3; ++i) {
            socket.write("GET /api/app/me HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + token.toUtf8() + "\r\n\r\n");
            QByteArray answer;
            QTRY_VERIFY_WITH_TIMEOUT((answer += socket.readAll()).contains("\"totalSessions\""), 5000);
            QVERIFY(answer.startsWith("HTTP/1.1 200"));
        }
    }

    // A fault that has a body and a contentType is answered verbatim with that content type
    // instead of a JSON error body. times 1 spends the fault on the first matching request.
    void injectedFailureWithRawBody()
    {
        const HttpResult added = server->post(QStringLiteral("/__dev/faults"),
                                              {{QStringLiteral("path"), QStringLiteral("/api/app/me")},
                                               {QStringLiteral("status"), 502},
                                               {QStringLiteral("body"), QStringLiteral("<html>bad gateway</html>")},
                                               {QStringLiteral("contentType"), QStringLiteral("text/html")},
                                               {QStringLiteral("times"), 1}});
        QCOMPARE(added.status, 200);
        const HttpResult failed = server->get(QStringLiteral("/api/app/me"), token);
        QCOMPARE(failed.status, 502);
        QCOMPARE(failed.body, QByteArray("<html>bad gateway</html>"));
        QCOMPARE(failed.headers.value("content-type"), QByteArray("text/html"));
        // Used up after one request.
        QCOMPARE(server->get(QStringLiteral("/api/app/me"), token).status, 200);
    }

    void injectedStatusWithErrorBodyUntilCleared()
    {
        // The trailing * lets the fault match /api/app/games, and the lower-case method still
        // matches GET, while /api/app/servers is untouched. With no times given, the fault lasts
        // until DELETE /__dev/faults.
        server->post(QStringLiteral("/__dev/faults"), {{QStringLiteral("path"), QStringLiteral("/api/app/games*")},
                                                      {QStringLiteral("method"), QStringLiteral("get")},
                                                      {QStringLiteral("status"), 500}});
        for (int i = 0; i < 2; ++i) {
            const HttpResult failed = server->get(QStringLiteral("/api/app/games"), token);
            QCOMPARE(failed.status, 500);
            // A fault with no body gets the usual error body, with the code injected_failure.
            QCOMPARE(failed.code(), QStringLiteral("injected_failure"));
        }
        QCOMPARE(server->get(QStringLiteral("/api/app/servers"), token).status, 200);
        QCOMPARE(server->send("DELETE", QStringLiteral("/__dev/faults")).status, 200);
        QCOMPARE(server->get(QStringLiteral("/api/app/games"), token).status, 200);
    }

    // The quick /api/app/me call is made while the 700 ms delay on /api/app/texts is in flight. It
    // must finish under 500 ms, so the delay holds only its own request. The slow request must
    // take at least 650 ms, just under 700 to allow for timer slack.
    void injectedDelayHoldsOnlyThatEndpoint()
    {
        server->post(QStringLiteral("/__dev/faults"), {{QStringLiteral("path"), QStringLiteral("/api/app/texts")},
                                                      {QStringLiteral("delayMs"), 700},
                                                      {QStringLiteral("times"), 1}});
        QNetworkAccessManager network;
        QNetworkRequest slowRequest(QUrl(server->baseUrl() + QStringLiteral("/api/app/texts")));
        slowRequest.setRawHeader("authorization", "Bearer " + token.toUtf8());
        QElapsedTimer timer;
        timer.start();
        // unique_ptr owns the reply, so it is deleted when the test ends.
        std::unique_ptr<QNetworkReply> slow(network.get(slowRequest));
        const HttpResult quick = server->get(QStringLiteral("/api/app/me"), token);
        QCOMPARE(quick.status, 200);
        QVERIFY2(quick.elapsedMs < 500, qPrintable(QString::number(quick.elapsedMs)));
        QTRY_VERIFY_WITH_TIMEOUT(slow->isFinished(), 5000);
        QVERIFY(timer.elapsed() >= 650);
        QCOMPARE(slow->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    }

    void requestsAreCountedPerMethodAndPathUntilCleared()
    {
        // The counts are cleared first, so the login done in init does not show up.
        QCOMPARE(server->send("DELETE", QStringLiteral("/__dev/requests")).status, 200);
        server->get(QStringLiteral("/api/app/me"), token);
        server->get(QStringLiteral("/api/app/me"), token);
        server->post(QStringLiteral("/api/app/auth/logout"), {}, token);
        server->get(QStringLiteral("/api/app/no-such-path"), token);
        server->get(QStringLiteral("/__dev/state"));

        const QJsonObject counts = server->get(QStringLiteral("/__dev/requests")).json.value(QStringLiteral("counts")).toObject();
        QCOMPARE(counts.value(QStringLiteral("GET /api/app/me")).toInt(), 2);
        QCOMPARE(counts.value(QStringLiteral("POST /api/app/auth/logout")).toInt(), 1);
        QCOMPARE(counts.value(QStringLiteral("GET /api/app/no-such-path")).toInt(), 1);
        // Five requests were made, but /__dev/state is not counted. The unknown path is counted
        // under its method and path. That leaves three keys: me with 2, logout with 1,
        // no-such-path with 1.
        QCOMPARE(counts.size(), 3); // the control surface counts none of its own

        QCOMPARE(server->send("DELETE", QStringLiteral("/__dev/requests")).status, 200);
        QVERIFY(server->get(QStringLiteral("/__dev/requests")).json.value(QStringLiteral("counts")).toObject().isEmpty());
    }

    void controlSurfaceCannotFailItself()
    {
        server->post(QStringLiteral("/__dev/faults"), {{QStringLiteral("path"), QStringLiteral("/*")},
                                                      {QStringLiteral("status"), 503}});
        QCOMPARE(server->get(QStringLiteral("/api/app/me"), token).status, 503);
        QCOMPARE(server->send("DELETE", QStringLiteral("/__dev/faults")).status, 200);
        QCOMPARE(server->get(QStringLiteral("/api/app/me"), token).status, 200);
    }
};

QTEST_GUILESS_MAIN(HttpFrontendTest)
#include "http_frontend_test.moc"
