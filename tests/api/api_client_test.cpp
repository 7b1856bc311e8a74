// The answer rules of the six areas, through the real transport against a scripted server.
#include "api/api_client.h"
#include "api/api_error.h"
#include "api/json_readers.h"
#include "api/response_format_error.h"
#include "api/transport_error.h"
#include "support/coro_test.h"
#include "support/flood_server.h"
#include "support/http_stub.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QTest>

using namespace velmora;
using namespace std::chrono_literals;

// Registering the enum and the stub response as metatypes lets them serve as columns in QTest data
// tables.
Q_DECLARE_METATYPE(velmora::ApiArea)
Q_DECLARE_METATYPE(velmora::test::StubResponse)

namespace {
// kUnreachable is the expected outcome for the strict areas other than sessions, and
// kUnreachableShort the one for sessions.
const QString kUnreachable = "ApiError network_unreachable | به سرور وصل نشدیم. اینترنتت را بررسی کن. | none";
const QString kUnreachableShort = "ApiError network_unreachable | به سرور وصل نشدیم. | none";

// Gives the row label for each area; the final return only serves values outside the listed
// enumerators.
QString areaName(ApiArea area)
{
    switch (area) {
    case ApiArea::account: return "account";
    case ApiArea::tunnel: return "tunnel";
    case ApiArea::support: return "support";
    case ApiArea::sessions: return "sessions";
    case ApiArea::games: return "games";
    case ApiArea::content: return "content";
    }
    return {};
}

// The resident memory of this process, in bytes.
qint64 residentBytes()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // The figure comes from the VmRSS line, which is in kB, hence the factor 1024; when the file
    // cannot be opened or has no such line, the result is 0.
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return 0;
}

// Each row of answers_data is repeated once for each of these six areas.
const QList<ApiArea> kAreas{ApiArea::account, ApiArea::tunnel, ApiArea::support,
                            ApiArea::sessions, ApiArea::games, ApiArea::content};

// The call's outcome as one line: the object, none, or the error with what it carries.
QCoro::Task<QString> outcome(ApiClient& client, ApiRequest request, bool readInteger)
{
    // Each failure kind is flattened into one comparable string; exception types not caught here
    // propagate out of the task.
    try {
        const auto answer = co_await client.send(std::move(request));
        if (!answer)
            co_return QStringLiteral("none");
        // readInteger routes the object through json::requiredInt on key "n", so the integer rows
        // exercise that reader's conversions.
        if (readInteger)
            co_return QStringLiteral("int ") + QString::number(json::requiredInt(*answer, "n"));
        // Compact JSON keeps the expected strings on one line, for example "object {}".
        co_return QStringLiteral("object ") + QString::fromUtf8(QJsonDocument(*answer).toJson(QJsonDocument::Compact));
    } catch (const ApiError& e) {
        co_return QStringLiteral("ApiError ") + e.code + " | " + e.message + " | "
            + (e.status ? QString::number(*e.status) : QStringLiteral("none"));
    } catch (const JsonFormatException& e) {
        co_return e.text();
    } catch (const ResponseFormatError& e) {
        // A ResponseFormatError carrying the generic invalid-answer message keeps its own text.
        // Any other message is a parse failure and becomes a fixed label, so the parser's wording
        // does not matter.
        co_return e.message() == "پاسخ نامعتبر." ? e.text() : QStringLiteral("ResponseFormatError (parse)");
    } catch (const TransportError&) {
        co_return QStringLiteral("TransportError");
    }
}
}

class ApiClientTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void answers_data()
    {
        QTest::addColumn<ApiArea>("area");
        QTest::addColumn<test::StubResponse>("response");
        QTest::addColumn<bool>("readInteger");
        QTest::addColumn<QString>("expected");

        // Adds one row per area, with the expected outcome computed from the area.
        auto rows = [](const char* name, const test::StubResponse& response, bool readInteger,
                       const std::function<QString(ApiArea)>& expected) {
            for (ApiArea area : kAreas)
                QTest::addRow("%s / %s", name, qPrintable(areaName(area))) << area << response << readInteger
                                                                           << expected(area);
        };
        // Account, tunnel, support and sessions are strict; games and content are the lenient
        // areas, whose failures take a different form.
        auto strict = [](ApiArea a) { return a != ApiArea::games && a != ApiArea::content; };

        // Given a code and a message, strict areas pass the server's error through, while lenient
        // areas report a generic internal error carrying the status.
        rows("401 with a code", test::StubResponse::json(401, "{\"code\":\"session_revoked\",\"message\":\"نشست باطل شد.\"}"),
             false, [&](ApiArea a) {
                 return strict(a) ? QString("ApiError session_revoked | نشست باطل شد. | 401")
                                  : QString("ApiError internal_error | خطای سرور (401). | 401");
             });
        // For an HTML error page, sessions fail while parsing, the other strict areas report an
        // unreadable answer, and lenient areas report a generic server error.
        test::StubResponse html = test::StubResponse::json(502, "<html><body>Bad Gateway</body></html>");
        html.contentType = "text/html";
        rows("502 html", html, false, [&](ApiArea a) {
            if (a == ApiArea::sessions)
                return QString("ResponseFormatError (parse)");
            return strict(a) ? QString("ApiError internal_error | پاسخ سرور قابل خواندن نبود. | 502")
                             : QString("ApiError internal_error | خطای سرور (502). | 502");
        });
        // A top-level array is not an object. Tunnel and sessions turn it into an empty object,
        // the other strict areas report an unexpected shape, and lenient areas throw
        // ResponseFormatError.
        rows("200 array", test::StubResponse::json(200, "[1,2]"), false, [&](ApiArea a) {
            if (a == ApiArea::tunnel || a == ApiArea::sessions)
                return QString("object {}");
            return strict(a) ? QString("ApiError internal_error | پاسخ سرور شکل مورد انتظار را نداشت. | 200")
                             : QString("ResponseFormatError: پاسخ نامعتبر.");
        });
        // An empty 204 differs by area: support returns no object at all, tunnel and sessions
        // return an empty one, and the rest fail as they do for the array.
        rows("204", test::StubResponse::json(204, ""), false, [&](ApiArea a) {
            if (a == ApiArea::support)
                return QString("none");
            if (a == ApiArea::tunnel || a == ApiArea::sessions)
                return QString("object {}");
            return strict(a) ? QString("ApiError internal_error | پاسخ سرور شکل مورد انتظار را نداشت. | 204")
                             : QString("ResponseFormatError: پاسخ نامعتبر.");
        });
        // Truncated JSON is a parse failure for sessions and the lenient areas, and an
        // unreadable-answer error for the other strict areas.
        rows("200 not json", test::StubResponse::json(200, "{\"a\":"), false, [&](ApiArea a) {
            if (a == ApiArea::sessions || !strict(a))
                return QString("ResponseFormatError (parse)");
            return QString("ApiError internal_error | پاسخ سرور قابل خواندن نبود. | 200");
        });
        rows("422 with fields", test::StubResponse::json(422, "{\"code\":\"validation_failed\",\"message\":\"m\","
                                                              "\"fields\":{\"subject\":\"کوتاه\",\"n\":5}}"),
             false, [&](ApiArea a) {
                 return strict(a) ? QString("ApiError validation_failed | m | 422")
                                  : QString("ApiError internal_error | خطای سرور (422). | 422");
             });
        // For a code without a message, sessions require the message field and throw
        // JsonFormatException, while the other areas fall back to an internal error.
        rows("400 code without message", test::StubResponse::json(400, "{\"code\":\"bad\"}"), false, [&](ApiArea a) {
            if (a == ApiArea::sessions)
                return QString("JsonFormatException: فیلد «message» باید رشته باشد، نه «null»");
            return strict(a) ? QString("ApiError internal_error | پاسخ سرور قابل خواندن نبود. | 400")
                             : QString("ApiError internal_error | خطای سرور (400). | 400");
        });
        // Every area reports the same internal error for a 500 whose body has no code.
        rows("500 without a code", test::StubResponse::json(500, "{\"error\":\"x\"}"), false, [&](ApiArea a) {
            Q_UNUSED(a);
            return QString("ApiError internal_error | خطای سرور (500). | 500");
        });
        test::StubResponse hang;
        hang.hang = true;
        // The 400 ms time-out set in answers ends a hung call; strict areas map it to unreachable,
        // and lenient areas throw TransportError.
        rows("no answer within the time-out", hang, false, [&](ApiArea a) {
            if (a == ApiArea::sessions)
                return kUnreachableShort;
            return strict(a) ? kUnreachable : QString("TransportError");
        });
        test::StubResponse dropped;
        dropped.dropConnection = true;
        rows("connection dropped", dropped, false, [&](ApiArea a) {
            if (a == ApiArea::sessions)
                return kUnreachableShort;
            return strict(a) ? kUnreachable : QString("TransportError");
        });
        // requiredInt reads 12.9 as 12 and accepts the numeric string "12", but names the bad
        // value when given "twelve".
        rows("integer 12.9", test::StubResponse::json(200, "{\"n\":12.9}"), true, [](ApiArea) { return QString("int 12"); });
        rows("integer \"12\"", test::StubResponse::json(200, "{\"n\":\"12\"}"), true, [](ApiArea) { return QString("int 12"); });
        rows("integer as a word", test::StubResponse::json(200, "{\"n\":\"twelve\"}"), true, [](ApiArea) {
            return QString("JsonFormatException: فیلد «n» باید عدد صحیح باشد، نه «twelve»");
        });
        // The body holds the single byte 0xE9, which the declared charset decodes as é, so the
        // client must honour a non-UTF-8 charset.
        test::StubResponse latin1 = test::StubResponse::json(200, "{\"n\":\"\xe9\"}");
        latin1.contentType = "application/json; charset=iso-8859-1";
        rows("latin-1 charset", latin1, false, [](ApiArea) { return QString("object {\"n\":\"é\"}"); });
    }
    void answers()
    {
        QFETCH(ApiArea, area);
        QFETCH(test::StubResponse, response);
        QFETCH(bool, readInteger);
        QFETCH(QString, expected);
        test::HttpStub stub;
        stub.respond("GET", "/api/app/x", response);
        // Each call gets a 400 ms time-out, and path /x is expected to reach the stub as
        // /api/app/x.
        ApiClient client(area, QString("tok"), stub.baseUrl(), 400ms);
        ApiRequest request;
        request.path = "/x";
        QElapsedTimer timer;
        timer.start();
        const auto got = test::runTask(outcome(client, request, readInteger), 5s);
        QVERIFY(got);
        QCOMPARE(*got, expected);
        // Two seconds leaves room above the 400 ms time-out while still catching a call that
        // ignores it.
        QVERIFY2(timer.elapsed() < 2000, "a call must end by its time-out");
    }

    // Validation field values are kept as text: strings as they are, the number 5 as "5", and null
    // as "null".
    void fieldsAreKeptAsText()
    {
        test::HttpStub stub;
        stub.respond("POST", "/api/app/support/tickets",
                     test::StubResponse::json(422, "{\"code\":\"validation_failed\",\"message\":\"m\","
                                                   "\"fields\":{\"subject\":\"کوتاه\",\"n\":5,\"z\":null}}"));
        ApiClient client(ApiArea::support, QString("tok"), stub.baseUrl());
        const auto error = test::runTaskExpectingThrow<ApiError>(client.post("/support/tickets", OrderedJson::object()));
        QVERIFY(error);
        QCOMPARE(error->fields.value("subject"), QString("کوتاه"));
        QCOMPARE(error->fields.value("n"), QString("5"));
        QCOMPARE(error->fields.value("z"), QString("null"));
    }

    void refusedConnectionFailsBeforeAnAnswer()
    {
        // Listening on port 0 picks a free port, and closing the probe at the end of the block
        // leaves a port that refuses connections.
        quint16 closedPort = 0;
        {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            closedPort = probe.serverPort();
        }
        ApiClient client(ApiArea::account, std::nullopt, QString("http://127.0.0.1:%1").arg(closedPort));
        const auto error = test::runTaskExpectingThrow<ApiError>(client.get("/me"));
        QVERIFY(error);
        QCOMPARE(error->code, QString("network_unreachable"));
        // A refused connection never produced an HTTP status, so status stays empty.
        QVERIFY(!error->status);
    }

    void headersAndUrls()
    {
        test::HttpStub stub;
        stub.setFallback(test::StubResponse::json(200, "{}"));
        // A base URL with a trailing slash must still yield /api/app/servers, as the target check
        // below shows.
        ApiClient withToken(ApiArea::tunnel, QString("secret-token"), stub.baseUrl() + "/");
        QVERIFY(test::runTask(withToken.get("/servers")));
        // Keys are inserted b then a; the body check below proves OrderedJson keeps insertion
        // order rather than sorting.
        OrderedJson body = OrderedJson::object();
        body.insert("b", 1);
        body.insert("a", 2);
        QVERIFY(test::runTask(withToken.post("/tunnel/lease", body)));
        ApiClient withoutToken(ApiArea::account, std::nullopt, stub.baseUrl());
        QVERIFY(test::runTask(withoutToken.post("/auth/request-code", OrderedJson::object())));

        QCOMPARE(stub.requests().size(), 3);
        const auto& get = stub.requests().at(0);
        QCOMPARE(get.method, QByteArray("GET"));
        QCOMPARE(get.target, QByteArray("/api/app/servers"));
        QCOMPARE(get.headers.value("authorization"), QByteArray("Bearer secret-token"));
        // A GET has no body, so it carries no content-type header.
        QVERIFY(!get.headers.contains("content-type"));
        QVERIFY(get.body.isEmpty());
        const auto& post = stub.requests().at(1);
        QCOMPARE(post.headers.value("content-type"), QByteArray("application/json; charset=utf-8"));
        QCOMPARE(post.body, QByteArray("{\"b\":1,\"a\":2}"));
        const auto& anonymous = stub.requests().at(2);
        QVERIFY(!anonymous.headers.contains("authorization"));
        QCOMPARE(anonymous.body, QByteArray("{}"));
    }

    void tokenNeverFollowsARedirectToAnotherOrigin()
    {
        // A redirect to a different origin must fail as unreachable before the token reaches the
        // other server, while a relative 307 on the same origin is followed with the Bearer header
        // intact.
        test::HttpStub origin;
        test::HttpStub elsewhere;
        elsewhere.setFallback(test::StubResponse::json(200, "{\"stolen\":true}"));
        test::StubResponse away = test::StubResponse::json(302, "");
        away.headers.append(qMakePair(QByteArray("Location"), (elsewhere.baseUrl() + "/api/app/me").toUtf8()));
        origin.respond("GET", "/api/app/me", away);
        test::StubResponse same = test::StubResponse::json(307, "");
        same.headers.append(qMakePair(QByteArray("Location"), QByteArray("/api/app/moved")));
        origin.respond("GET", "/api/app/old", same);
        origin.respond("GET", "/api/app/moved", test::StubResponse::json(200, "{\"ok\":true}"));

        ApiClient client(ApiArea::tunnel, QString("secret-token"), origin.baseUrl());
        const auto error = test::runTaskExpectingThrow<ApiError>(client.get("/me"));
        QVERIFY(error);
        QCOMPARE(error->code, QString("network_unreachable"));
        // elsewhere saw no request at all, so the redirect was refused, not just its answer
        // ignored.
        QVERIFY(elsewhere.requests().isEmpty());

        const auto followed = test::runTask(client.get("/old"));
        QVERIFY(followed);
        QCOMPARE(followed->value("ok").toBool(), true);
        QCOMPARE(origin.requests().last().headers.value("authorization"), QByteArray("Bearer secret-token"));
    }

    void closeEndsCallsInFlight()
    {
        test::HttpStub stub;
        test::StubResponse hang;
        hang.hang = true;
        stub.setFallback(hang);
        // A 30 s time-out means only destroying the client, not the time-out, can end the call
        // within the 2 s wait.
        auto client = std::make_unique<ApiClient>(ApiArea::support, QString("tok"), stub.baseUrl(), 30s);
        std::optional<QString> code;
        bool done = false;
        auto call = [&]() -> QCoro::Task<> {
            try {
                co_await client->get("/support/tickets");
            } catch (const ApiError& e) {
                code = e.code;
            }
            done = true;
        };
        auto running = call();
        // Waiting until the stub has received the request makes sure the call is really in flight
        // before the client goes away.
        QVERIFY(test::waitUntil([&] { return stub.requests().size() == 1; }));
        client.reset(); // the owner closes and drops it while the call waits
        QVERIFY(test::waitUntil([&] { return done; }, 2s));
        // The pending call must end with network_unreachable once its client is destroyed.
        QCOMPARE(code.value_or(QString()), QString("network_unreachable"));
    }

    void hugeAnswersStopAtTheCap_data()
    {
        QTest::addColumn<ApiArea>("area");
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("length"); // 0: endless
        // 300 MiB is beyond the 256 MiB ceiling checked below, so a client that read the whole
        // answer would fail the byte count.
        const qint64 huge = qint64(300) * 1024 * 1024;
        QTest::newRow("games, 300 MiB") << ApiArea::games << "/games" << huge;
        QTest::newRow("account, 300 MiB") << ApiArea::account << "/me" << huge;
        QTest::newRow("games, endless") << ApiArea::games << "/games" << qint64(0);
        QTest::newRow("support, endless") << ApiArea::support << "/support/tickets" << qint64(0);
        QTest::newRow("sessions, endless") << ApiArea::sessions << "/sessions" << qint64(0);
    }

    void hugeAnswersStopAtTheCap()
    {
        QFETCH(ApiArea, area);
        QFETCH(QString, path);
        QFETCH(qint64, length);
        test::FloodServer server(length);
        // The 60 s client time-out and the 90 s task limit are far above the time taken, so the
        // cap, not a time-out, must stop the call.
        ApiClient client(area, QString("tok"), server.baseUrl(), 60s);
        // The network stack's own first allocations are not the answer's.
        {
            test::HttpStub warmUp;
            ApiClient first(area, QString("tok"), warmUp.baseUrl());
            ApiRequest ping;
            ping.path = "/warm";
            test::runTask(outcome(first, ping, false));
        }
        // Running the posted deferred deletions removes the warm-up call's objects before the
        // baseline is taken.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const qint64 before = residentBytes();

        QElapsedTimer timer;
        timer.start();
        ApiRequest request;
        request.path = path;
        const auto got = test::runTask(outcome(client, request, false), 90s);
        const qint64 elapsed = timer.elapsed();
        // A capped answer surfaces as the unreadable-answer internal error with status 200 in
        // every listed area, the lenient games area included.
        QCOMPARE(got.value_or(QString()), QString("ApiError internal_error | پاسخ سرور قابل خواندن نبود. | 200"));
        // Stopped at the cap, long before the whole answer (or the end of time).
        QVERIFY2(server.bytesSent() < 256 * 1024 * 1024, qPrintable(QString("sent %1 bytes").arg(server.bytesSent())));
        // The short wait lets pending socket clean-up run before memory is measured again.
        QTest::qWait(50);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const qint64 after = residentBytes();
        qInfo("answer %s: sent %lld KiB, memory %lld KiB before, %lld KiB after, %lld ms", qPrintable(path),
              server.bytesSent() / 1024, before / 1024, after / 1024, elapsed);
        // Resident memory may grow by at most 30 percent: with a 100 MiB baseline the limit is 130
        // MiB, far below a 300 MiB answer held in memory.
        QVERIFY2(after < before * 13 / 10, "the memory of the answer must be given back");
    }

    void callsOverlapOnOneClient()
    {
        test::HttpStub stub;
        test::StubResponse slow = test::StubResponse::json(200, "{\"n\":1}");
        // Each answer is held for 300 ms. Three calls in sequence would need at least 900 ms, so
        // finishing under 850 ms shows they overlap on one client.
        slow.delay = 300ms;
        stub.setFallback(slow);
        ApiClient client(ApiArea::tunnel, QString("tok"), stub.baseUrl());
        int finished = 0;
        auto call = [&]() -> QCoro::Task<> {
            co_await client.get("/servers");
            ++finished;
        };
        QElapsedTimer timer;
        timer.start();
        auto a = call();
        auto b = call();
        auto c = call();
        QVERIFY(test::waitUntil([&] { return finished == 3; }, 3s));
        QVERIFY2(timer.elapsed() < 850, "three calls must run together");
    }
};

QTEST_GUILESS_MAIN(ApiClientTest)
#include "api_client_test.moc"
