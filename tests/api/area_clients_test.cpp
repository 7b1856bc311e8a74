// Each endpoint call: its request, its answer record and its fallbacks.
#include "api/account_api.h"
#include "api/api_error.h"
#include "api/content_api.h"
#include "api/games_api.h"
#include "api/sessions_api.h"
#include "api/support_api.h"
#include "api/tunnel_api.h"
#include "app/settings_store.h"
#include "support/coro_test.h"
#include "support/http_stub.h"
#include "support/temp_data_dir.h"

#include <QTest>

using namespace velmora;
using namespace std::chrono_literals;

namespace {
// A complete game record; the cache test appends a second, partial game after it.
const QByteArray kGame = "{\"id\":\"g1\",\"name\":\"Arena\",\"initial\":\"A\",\"colorHex\":\"#f00\","
                         "\"popular\":true,\"enabled\":true,\"sortOrder\":1}";
const QByteArray kTicket = "{\"id\":\"t1\",\"subject\":\"s\",\"status\":\"waiting\",\"createdAt\":\"2024-03-01T08:00:00Z\","
                           "\"lastMessageAt\":\"2024-03-01T09:00:00Z\",\"lastSender\":\"user\",\"preview\":\"p\","
                           "\"messageCount\":1,\"hasUnreadForUser\":false}";
// A thread embeds the ticket and carries version "v2", the value waitThread later passes back as
// since.
const QByteArray kThread = "{\"ticket\":" + kTicket + ",\"messages\":[],\"version\":\"v2\"}";
const QByteArray kLease = "{\"id\":\"lease-1\",\"endpoint\":\"127.0.0.1:51820\",\"serverPublicKey\":\"k\","
                          "\"address\":\"10.66.3.7/32\",\"gateway\":\"10.66.0.1\",\"allowedIps\":[\"0.0.0.0/0\"],"
                          "\"obfuscation\":{\"jc\":4,\"jmin\":40,\"jmax\":70,\"s1\":0,\"s2\":0,\"s3\":0,\"s4\":0,"
                          "\"h1\":\"1-2\",\"h2\":\"3-4\",\"h3\":\"5-6\",\"h4\":\"7-8\",\"i1\":\"\"},"
                          "\"expiresAt\":\"2024-05-01T10:00:00Z\",\"renewAfterSeconds\":300}";

// A response that never answers, so only the client's time-out can end the call.
test::StubResponse hanging()
{
    test::StubResponse response;
    response.hang = true;
    return response;
}
}

class AreaClientsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void accountCalls()
    {
        test::HttpStub stub;
        stub.respond("POST", "/api/app/auth/request-code",
                     test::StubResponse::json(200, "{\"expiresInSeconds\":120,\"resendAfterSeconds\":60,\"devCode\":\"4321\"}"));
        stub.respond("POST", "/api/app/auth/logout", test::StubResponse::json(200, "{}"));
        stub.respond("GET", "/api/app/me", test::StubResponse::json(401, "{\"code\":\"unauthorized\",\"message\":\"وارد شو\"}"));
        // AccountApi holds no token; each call that needs one receives it as an argument, as the
        // authorization checks below show.
        AccountApi api(stub.baseUrl());
        const auto challenge = test::runTask(api.requestCode("09120000000"));
        QVERIFY(challenge);
        // value() throws if the dev code is missing, which fails the test.
        QCOMPARE(challenge->devCode.value(), QString("4321"));
        QVERIFY(test::runVoidTask(api.logoutSession("tok-1")));
        const auto error = test::runTaskExpectingThrow<ApiError>(api.fetchProfile("tok-2"));
        QVERIFY(error);
        QCOMPARE(error->code, QString("unauthorized"));

        const auto& requests = stub.requests();
        QCOMPARE(requests.at(0).body, QByteArray("{\"phone\":\"09120000000\"}"));
        // requestCode goes without authorization, logout carries the token passed to it, and
        // fetchProfile goes as a GET with its own token.
        QVERIFY(!requests.at(0).headers.contains("authorization"));
        QCOMPARE(requests.at(1).body, QByteArray("{}"));
        QCOMPARE(requests.at(1).headers.value("authorization"), QByteArray("Bearer tok-1"));
        QCOMPARE(requests.at(2).method, QByteArray("GET"));
        QCOMPARE(requests.at(2).headers.value("authorization"), QByteArray("Bearer tok-2"));
    }

    void verifySendsPhoneCodeAndFingerprint()
    {
        test::HttpStub stub;
        stub.respond("POST", "/api/app/auth/verify",
                     test::StubResponse::json(200, "{\"token\":\"t\",\"expiresAt\":\"2024-06-01T00:00:00Z\",\"isNewUser\":true,"
                                                   "\"profile\":{\"id\":\"u\",\"phone\":\"0912\",\"status\":\"active\","
                                                   "\"createdAt\":\"2024-01-01T00:00:00Z\"}}"));
        AccountApi api(stub.baseUrl());
        const auto result = test::runTask(api.verifyCode("0912", "1234", "abcd"));
        QVERIFY(result);
        QVERIFY(result->isNewUser);
        // The body fields go in the order phone, code, fingerprint.
        QCOMPARE(stub.requests().at(0).body, QByteArray("{\"phone\":\"0912\",\"code\":\"1234\",\"fingerprint\":\"abcd\"}"));
    }

    void sessionsCalls()
    {
        test::HttpStub stub;
        const QByteArray session = "{\"id\":\"p1\",\"gameId\":\"g1\",\"startedAt\":\"2024-01-01T00:00:00Z\"}";
        stub.respond("POST", "/api/app/devices", test::StubResponse::json(200, "{\"id\":\"d1\",\"name\":\"DESK\"}"));
        stub.respond("POST", "/api/app/sessions", test::StubResponse::json(200, session));
        stub.respond("POST", "/api/app/sessions/p1/heartbeat", test::StubResponse::json(204, ""));
        stub.respond("POST", "/api/app/sessions/p1/end", test::StubResponse::json(200, session));
        SessionsApi api("tok", stub.baseUrl());
        const auto device = test::runTask(api.registerDevice(DeviceInfo{"f", "DESK", "Linux"}));
        QVERIFY(device);
        QCOMPARE(device->id, QString("d1"));
        QVERIFY(test::runTask(api.startPlaySession("g1", std::nullopt, std::nullopt)));
        QVERIFY(test::runVoidTask(api.heartbeat("p1")));
        QVERIFY(test::runTask(api.endPlaySession("p1", 42)));
        const auto& requests = stub.requests();
        QCOMPARE(requests.at(0).body, QByteArray("{\"fingerprint\":\"f\",\"name\":\"DESK\",\"os\":\"Linux\"}"));
        // Missing device and ping values are sent as explicit nulls, not left out.
        QCOMPARE(requests.at(1).body, QByteArray("{\"gameId\":\"g1\",\"deviceId\":null,\"pingBefore\":null}"));
        // A 204 heartbeat counts as success, and the heartbeat body is an empty object.
        QCOMPARE(requests.at(2).body, QByteArray("{}"));
        QCOMPARE(requests.at(3).body, QByteArray("{\"pingAfter\":42}"));
        for (const auto& request : requests)
            QCOMPARE(request.headers.value("authorization"), QByteArray("Bearer tok"));
    }

    void sessionsGiveUpWithinTheirTimeOut()
    {
        test::HttpStub stub;
        stub.setFallback(hanging());
        // A 300 ms time-out against a hung stub must end with the shorter unreachable message that
        // the sessions area uses.
        SessionsApi api("tok", stub.baseUrl(), 300ms);
        const auto error = test::runTaskExpectingThrow<ApiError>(api.heartbeat("p1"));
        QVERIFY(error);
        QCOMPARE(error->message, QString("به سرور وصل نشدیم."));
    }

    void leaseCalls()
    {
        test::HttpStub stub;
        stub.respond("POST", "/api/app/tunnel/lease", test::StubResponse::json(200, kLease));
        stub.respond("POST", "/api/app/tunnel/lease-1/renew", test::StubResponse::json(200, "{\"expiresAt\":\"2024-05-01T10:05:00Z\"}"));
        stub.respond("POST", "/api/app/tunnel/lease-1/release", test::StubResponse::json(500, "oops"));
        TunnelApi api("tok", stub.baseUrl());
        const LeaseRequest request{"pub", "g1", "c1", "n1", std::nullopt};
        const auto lease = test::runTask(api.requestLease(request));
        QVERIFY(lease);
        QVERIFY(lease->routesEverything());
        // The wire body equals LeaseRequest::toJson serialised, so the request format is defined
        // in one place.
        QCOMPARE(stub.requests().at(0).body, request.toJson().toJson());
        const auto renewed = test::runTask(api.renewLease(lease->id));
        QCOMPARE(renewed.value(), QDateTime(QDate(2024, 5, 1), QTime(10, 5), Qt::UTC));
        // A 500 on release throws from releaseLease, while releaseLeaseQuietly turns the same
        // refusal into false.
        QVERIFY(test::runTaskExpectingThrow<ApiError>(api.releaseLease(lease->id)));
        QCOMPARE(test::runTask(api.releaseLeaseQuietly(lease->id)), std::optional<bool>(false)); // refused: the note stays
        // Index 2 is the first release call, after the lease and the renewal; it sends an empty
        // object.
        QCOMPARE(stub.requests().at(2).body, QByteArray("{}"));
    }

    void pingTargets()
    {
        test::HttpStub stub;
        stub.respond("GET", "/api/app/games/known/ping-targets",
                     test::StubResponse::json(200, "{\"items\":[{\"address\":\"1.2.3.4\",\"protocol\":\"udp\",\"port\":3074,"
                                                   "\"network\":\"1.2.3.0/24\",\"method\":\"udp\"}]}"));
        stub.respond("GET", "/api/app/games/broken/ping-targets", test::StubResponse::json(500, "{}"));
        TunnelApi api("tok", stub.baseUrl());
        const auto known = test::runTask(api.fetchPingTargets("known"));
        QCOMPARE(known.value().size(), 1);
        QCOMPARE(known->first().method, PingMethod::udp);
        // The query asks for both the udp and tcp methods.
        QCOMPARE(stub.requests().last().target, QByteArray("/api/app/games/known/ping-targets?methods=udp,tcp"));
        // The unregistered path reads as an empty list rather than an error, and the id is
        // percent-encoded, the slash included.
        QCOMPARE(test::runTask(api.fetchPingTargets("a b/c")).value().size(), 0); // 404
        QCOMPARE(stub.requests().last().target, QByteArray("/api/app/games/a%20b%2Fc/ping-targets?methods=udp,tcp"));
        const auto error = test::runTaskExpectingThrow<ApiError>(api.fetchPingTargets("broken"));
        // A 500 is not swallowed: the error keeps status 500.
        QCOMPARE(error.value().status, 500);
    }

    void consoleAllocation()
    {
        test::HttpStub stub;
        stub.respond("POST", "/api/app/tunnel/lease-1/console",
                     test::StubResponse::json(200, "{\"address\":\"10.66.4.20\",\"prefixLength\":16,"
                                                   "\"gateway\":\"10.66.0.1\",\"dns\":\"10.66.0.1\"}"));
        stub.respond("POST", "/api/app/tunnel/lease-1/console/release", test::StubResponse::json(502, "x"));
        TunnelApi api("tok", stub.baseUrl());
        // Without a lease no request is sent; the call fails locally with validation_failed, no
        // status and no fields.
        const auto refused = test::runTaskExpectingThrow<ApiError>(api.requestConsoleAllocation(std::nullopt, std::nullopt));
        QVERIFY(refused);
        QCOMPARE(refused->code, QString("validation_failed"));
        QCOMPARE(refused->message, QString("اتصالی برقرار نیست."));
        QVERIFY(!refused->status);
        QVERIFY(refused->fields.isEmpty());
        QVERIFY(stub.requests().isEmpty());

        QCOMPARE(test::runTask(api.requestConsoleAllocation(QString("lease-1"), QString("10.66.4.20")))->prefixLength, 16);
        // A preferred address is sent as "preferred"; without one the body is an empty object.
        QCOMPARE(stub.requests().last().body, QByteArray("{\"preferred\":\"10.66.4.20\"}"));
        QVERIFY(test::runTask(api.requestConsoleAllocation(QString("lease-1"), std::nullopt)));
        QCOMPARE(stub.requests().last().body, QByteArray("{}"));
        QVERIFY(test::runVoidTask(api.releaseConsoleAllocation(QString("lease-1"))));
        // The 502 on release still ends without a throw, and releasing with no lease sends
        // nothing, so only three requests reach the stub.
        QVERIFY(test::runVoidTask(api.releaseConsoleAllocation(std::nullopt)));
        QCOMPARE(stub.requests().size(), 3);
    }

    void gamesFallBackToTheCache()
    {
        test::TempDataDir dir;
        SettingsStore store(dir.file("settings.json"));
        test::HttpStub stub;
        stub.respond("GET", "/api/app/games", test::StubResponse::json(200, "{\"items\":[" + kGame + "]}"));
        // A successful fetch writes the list into the settings store's games cache.
        GamesApi api("tok", stub.baseUrl(), store, 300ms);
        const auto fetched = test::runTask(api.fetchGames());
        QCOMPARE(fetched.value().size(), 1);
        QCOMPARE(stub.requests().last().target, QByteArray("/api/app/games"));
        QCOMPARE(store.readGamesCache(), *fetched);

        // A game without "initial" fails the whole answer: the cache is used and kept.
        stub.respond("GET", "/api/app/games",
                     test::StubResponse::json(200, "{\"items\":[" + kGame + ",{\"id\":\"g2\",\"name\":\"B\"}]}"));
        // Both the partly invalid answer and the hung call return the cached list, the hung call
        // within the 300 ms time-out.
        QCOMPARE(test::runTask(api.fetchGames()).value(), *fetched);
        stub.respond("GET", "/api/app/games", hanging());
        QCOMPARE(test::runTask(api.fetchGames()).value(), *fetched);
        QCOMPARE(store.readGamesCache(), *fetched);

        // An empty list does not wipe the cached games.
        stub.respond("GET", "/api/app/games", test::StubResponse::json(200, "{\"items\":[]}"));
        test::runTask(api.fetchGames());
        store.flush();
        // Reading through a fresh SettingsStore after flush checks the file on disk, not just the
        // in-memory copy.
        QCOMPARE(SettingsStore(dir.file("settings.json")).readGamesCache(), *fetched);
    }

    void helpContent()
    {
        test::TempDataDir dir;
        SettingsStore store(dir.file("settings.json"));
        test::HttpStub stub;
        stub.respond("GET", "/api/app/texts",
                     test::StubResponse::json(200, "{\"faq\":[{\"question\":\"q\",\"answer\":\"a\"}],\"links\":{}}"));
        ContentApi api("tok", stub.baseUrl(), store);
        const auto fetched = test::runTask(api.fetchHelpContent());
        QCOMPARE(fetched.value().faq.size(), 1);
        // A successful fetch becomes the cached help content.
        QCOMPARE(api.cachedHelpContent(), *fetched);

        stub.respond("GET", "/api/app/texts", test::StubResponse::json(503, "{}"));
        // A 503 falls back to the cached content.
        QCOMPARE(test::runTask(api.fetchHelpContent()).value(), *fetched);

        stub.respond("GET", "/api/app/texts", test::StubResponse::json(200, "{\"faq\":[],\"links\":{\"telegram\":null}}"));
        // An empty FAQ gives the built-in content, and no texts cache remains in the store.
        QCOMPARE(test::runTask(api.fetchHelpContent()).value(), HelpContent::builtIn());
        QVERIFY(!store.readText(SettingsStore::kTextsCache));
    }

    void releaseAndAnnouncements()
    {
        test::TempDataDir dir;
        SettingsStore store(dir.file("settings.json"));
        test::HttpStub stub;
        stub.respond("GET", "/api/app/release/latest", test::StubResponse::json(200, "{\"release\":null}"));
        stub.respond("GET", "/api/app/announcements", test::StubResponse::json(500, "{}"));
        ContentApi api("tok", stub.baseUrl(), store);
        const auto release = test::runTask(api.fetchLatestRelease());
        QVERIFY(release);
        // A null release reads as a present answer holding no release, which differs from a failed
        // call.
        QVERIFY(!release->has_value());
        // Announcements fall back to an empty list on a 500.
        QCOMPARE(test::runTask(api.fetchAnnouncements()).value().size(), 0);

        stub.respond("GET", "/api/app/release/latest",
                     test::StubResponse::json(200, "{\"release\":{\"id\":\"r\",\"version\":\"1.2.0\",\"buildNumber\":\"12\","
                                                   "\"notes\":\"n\",\"downloadUrl\":\"https://x\",\"mandatory\":true,"
                                                   "\"published\":true,\"createdAt\":\"2024-01-01T00:00:00Z\"}}"));
        // The buildNumber string "12" is read as the integer 12.
        QCOMPARE(test::runTask(api.fetchLatestRelease()).value()->buildNumber, 12);
    }

    void supportCalls()
    {
        test::HttpStub stub;
        stub.respond("GET", "/api/app/support/tickets", test::StubResponse::json(200, "{\"items\":[" + kTicket + "],\"unread\":1}"));
        stub.respond("GET", "/api/app/support/tickets/t1", test::StubResponse::json(200, kThread));
        // A 204 on the since query means nothing newer, giving an answer that holds no thread.
        stub.respond("GET", "/api/app/support/tickets/t1?since=v2", test::StubResponse::json(204, ""));
        stub.respond("POST", "/api/app/support/tickets", test::StubResponse::json(200, kThread));
        stub.respond("POST", "/api/app/support/tickets/t1/messages", test::StubResponse::json(200, kThread));
        stub.respond("POST", "/api/app/support/tickets/t1/images", test::StubResponse::json(200, kThread));
        SupportApi api("tok", stub.baseUrl());

        QCOMPARE(test::runTask(api.listTickets()).value().unread, 1);
        QCOMPARE(test::runTask(api.getThread("t1")).value().version, QString("v2"));
        const auto nothingNewer = test::runTask(api.waitThread("t1", "v2"));
        QVERIFY(nothingNewer);
        QVERIFY(!nothingNewer->has_value());
        QVERIFY(test::runTask(api.waitThread("t1", "v+1 /")));
        // The since value is percent-encoded, plus sign and slash included.
        QCOMPARE(stub.requests().last().target, QByteArray("/api/app/support/tickets/t1?since=v%2B1%20%2F"));
        QVERIFY(test::runTask(api.createTicket(NewTicket{"  موضوع ", " متن "})));
        // Ticket subject and body are trimmed, but a message body is sent as typed.
        QCOMPARE(stub.requests().last().body, QByteArray("{\"subject\":\"موضوع\",\"body\":\"متن\"}"));
        QVERIFY(test::runTask(api.postMessage("t1", " سلام ")));
        QCOMPARE(stub.requests().last().body, QByteArray("{\"body\":\" سلام \"}"));
        // A ten-byte binary body, with a zero byte inside, must reach the server unchanged along
        // with the given content type and the token.
        const QByteArray png("\x89PNG\r\n\x1a\n\0\1", 10);
        QVERIFY(test::runTask(api.uploadImage("t1", png, "image/png")));
        QCOMPARE(stub.requests().last().body, png);
        QCOMPARE(stub.requests().last().headers.value("content-type"), QByteArray("image/png"));
        QCOMPARE(stub.requests().last().headers.value("authorization"), QByteArray("Bearer tok"));
    }

    void longPollHasItsOwnTimeOut()
    {
        test::HttpStub stub;
        test::StubResponse held = test::StubResponse::json(200, kThread);
        held.delay = 500ms;
        stub.setFallback(held);
        // The last two arguments give ordinary calls 200 ms and the long poll 2 s, so the answer
        // held for 500 ms succeeds for waitThread and fails for getThread.
        SupportApi api("tok", stub.baseUrl(), 200ms, 2s);
        QVERIFY(test::runTask(api.waitThread("t1", "v1")));
        const auto error = test::runTaskExpectingThrow<ApiError>(api.getThread("t1"));
        QCOMPARE(error.value().code, QString("network_unreachable"));
    }
};

QTEST_GUILESS_MAIN(AreaClientsTest)
#include "area_clients_test.moc"
