#include "support/coro_test.h"
#include "support/stand_in_control_server.h"
#include "tunnel/uapi_client.h"

#include <QElapsedTimer>
#include <QTest>

using namespace velmora;
using namespace std::chrono_literals;
using Answer = test::StandInControlServer::Answer;

namespace {

// The node key given to every harness by default; the peer listed with `kPeerHex` below is the one
// the client must find for it.
const QString kServerKey = QStringLiteral("xTIBA5rboUvnH4htodjb6e697QjLERt1NAB4mZqp8Dg=");
// Lowercase hex, as it must appear in the expected `set` request, while `getReply` reports it
// uppercased.
const QByteArray kPeerHex = "c53201039adba14be71f886da1d8dbe9eebded08cb111b75340078999aa9f038";
// Notice expected after the first failed priming attempt.
const QString kPrimeGlitch = QStringLiteral("وضعیت تونل خوانده نشد؛ پاسخ بعدی دوباره تلاش میکند.");
// Notice expected when priming gives up and live routing is switched off.
const QString kUnavailable = QStringLiteral("UAPI در دسترس نیست؛ مسیر زندهی دامنهها خاموش ماند.");

QByteArray getReply(const QByteArrayList& allowed, const QByteArray& key = kPeerHex)
{
    QByteArray reply = "private_key=00\nlisten_port=0\npublic_key=" + QByteArray(64, 'f') + "\nallowed_ip=1.1.1.0/24\n";
    reply += "public_key=" + key.toUpper() + "\nendpoint=5.6.7.8:51820\n";
    for (const QByteArray& entry : allowed)
        reply += "allowed_ip=" + entry + "\n";
    // The trailing `errno=0` plus the empty line ends the reply, as the reader requires.
    return reply + "errno=0\n\n";
}

// The stand-in answers "get" with the peer's entries and "set" with `setReply`.
test::StandInControlServer::Script engineLike(const QByteArrayList& allowed, QByteArray setReply = "errno=0\n\n")
{
    // Captured by value so that the script outlives the caller's arguments.
    return [=](const QByteArray& request) {
        return Answer{{request.startsWith("get=1") ? getReply(allowed) : setReply}};
    };
}

struct Harness
{
    // Defaults match `getReply`'s endpoint and allow up to 64 widened /24 prefixes.
    explicit Harness(QString serverKey = kServerKey, QString endpoint = "5.6.7.8:51820", int maxWidePrefixes = 64)
        : client(serverKey, endpoint, [this](const QString& message) { problems << message; },
                 [this](QString prefix) -> QCoro::Task<TunnelRouteOutcome> {
                     // Records each prefix the client asks to route, in call order.
                     routes << prefix;
                     // When `routeWorks` is false, the outcome reports failure with a padded
                     // message.
                     co_return TunnelRouteOutcome{routeWorks, routeWorks ? QString() : QStringLiteral("  The object is in use.  ")};
                 },
                 UapiClient::Options{QStringLiteral("velmora"), server.path(), 500ms, maxWidePrefixes})
    {
    }

    QStringList allow(const QStringList& addresses, bool wide = false)
    {
        // A task that fails to finish yields the `<failed>` sentinel, which no expected list
        // equals.
        return test::runTask(client.allowAddresses(addresses, wide)).value_or(QStringList{"<failed>"});
    }

    // Declared before `client` so that `server.path()`, `problems` and `routes` exist when
    // `client` is built, since members initialise in declaration order.
    test::StandInControlServer server;
    QStringList problems;
    QStringList routes;
    bool routeWorks = true;
    UapiClient client;
};

}

class UapiClientTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The reply arrives in two delayed chunks, with the empty line split across them. Anything
    // after the first empty line is dropped.
    void exchangeReadsUntilTheEmptyLineSplitAcrossReads()
    {
        Harness h;
        h.server.setScript([](const QByteArray&) { return Answer{{"a=1\nerrno=0\n", "\nnext=dropped\n\n"}, 60}; });
        h.server.listen();
        const auto got = test::runTask(h.client.exchange("get=1\n\n"));
        QVERIFY(got);
        QCOMPARE(got->status, UapiStatus::ok);
        QCOMPARE(got->reply.value(), QString("a=1\nerrno=0\n\n"));
        // The request is sent once, exactly as given.
        QCOMPARE(h.server.requests(), QByteArrayList{"get=1\n\n"});
    }

    void exchangeFailures_data()
    {
        QTest::addColumn<bool>("listening");
        QTest::addColumn<QByteArrayList>("chunks");
        QTest::addColumn<bool>("close");
        QTest::addColumn<UapiStatus>("status");
        // Without a listening server the connection fails, which counts as a glitch rather than a
        // dead channel.
        QTest::newRow("no engine") << false << QByteArrayList{} << true << UapiStatus::glitch;
        QTest::newRow("closed without reply") << true << QByteArrayList{} << true << UapiStatus::glitch;
        QTest::newRow("closed before the empty line") << true << QByteArrayList{"errno=0\n"} << true << UapiStatus::glitch;
        // The server stays silent, so the 500 ms limit expires and this is also a glitch.
        QTest::newRow("never answers") << true << QByteArrayList{} << false << UapiStatus::glitch;
        // Five chunks of 300,000 bytes make 1,500,000 bytes, past the reader's 1 MiB (1,048,576
        // byte) limit. That is treated as dead.
        QTest::newRow("endless reply") << true << QByteArrayList(5, QByteArray(300'000, 'x')) << false << UapiStatus::dead;
    }

    void exchangeFailures()
    {
        QFETCH(bool, listening);
        QFETCH(QByteArrayList, chunks);
        QFETCH(bool, close);
        QFETCH(UapiStatus, status);
        Harness h;
        // Every row's script sends its chunks and then closes or not as the row says.
        h.server.setScript([=](const QByteArray&) { return Answer{chunks, 10, 0, close}; });
        if (listening)
            h.server.listen();
        QElapsedTimer timer;
        timer.start();
        const auto got = test::runTask(h.client.exchange("get=1\n\n"));
        QVERIFY(got);
        QCOMPARE(got->status, status);
        QVERIFY(!got->reply);
        // Each failure, the timeout included, must return well before three times the 500 ms
        // limit.
        QVERIFY(timer.elapsed() < 1500); // the caller's limit is 500 ms here
    }

    void exchangesRunOneAfterAnotherInCallOrder()
    {
        Harness h;
        // The first request is answered 150 ms late, so an unserialised second request would
        // overtake it.
        h.server.setScript([](const QByteArray& request) {
            return Answer{{request.startsWith("first") ? "one\n\n" : "two\n\n"}, 0, request.startsWith("first") ? 150 : 0};
        });
        h.server.listen();
        std::optional<UapiReply> first, second;
        auto both = [&]() -> QCoro::Task<> {
            auto a = h.client.exchange("first\n\n");
            auto b = h.client.exchange("second\n\n");
            // Awaiting the second task first must not change the order in which the requests go
            // out.
            second = co_await std::move(b);
            first = co_await std::move(a);
        };
        QVERIFY(test::runVoidTask(both()));
        QCOMPARE(first->reply.value(), QString("one\n\n"));
        QCOMPARE(second->reply.value(), QString("two\n\n"));
        QCOMPARE(h.server.requests(), (QByteArrayList{"first\n\n", "second\n\n"}));
        // The second request reaches the server only after the first was answered.
        QVERIFY(h.server.arrivals().at(1) >= h.server.answered().at(0)); // not sent before the first ended
    }

    // With nothing listening, the first failed priming warns, the second fails silently, and the
    // third gives up and switches live routing off.
    void missingChannelGlitchesTwiceThenSwitchesOff()
    {
        Harness h; // never listens
        QCOMPARE(h.allow({"34.1.2.3"}), QStringList());
        QCOMPARE(h.allow({"34.1.2.3"}), QStringList());
        QCOMPARE(h.problems, QStringList{kPrimeGlitch});
        QCOMPARE(h.allow({"34.1.2.3"}), QStringList());
        QCOMPARE(h.problems, (QStringList{kPrimeGlitch, kUnavailable}));
        QVERIFY(!h.client.liveRouting());
        h.server.answerAlways(getReply({}));
        h.server.listen();
        // Once switched off, the client sends nothing even though the engine now answers.
        QCOMPARE(h.allow({"34.1.2.3"}), QStringList()); // priming is over for good
        QVERIFY(h.server.requests().isEmpty());
    }

    // A single glitched `get` returns nothing and warns; the next call primes successfully and
    // adds the host.
    void primeThatGlitchesIsRetriedAndRearmsTheWarning()
    {
        Harness h;
        int calls = 0;
        h.server.setScript([&](const QByteArray& request) {
            ++calls;
            if (calls == 1)
                return Answer{{}, 0, 0, true}; // closed: a glitch
            return engineLike({})(request);
        });
        h.server.listen();
        QCOMPARE(h.allow({"34.1.2.3"}), QStringList());
        QCOMPARE(h.allow({"34.1.2.3"}), QStringList{"34.1.2.3/32"});
        QCOMPARE(h.problems, QStringList{kPrimeGlitch});
        QVERIFY(h.client.liveRouting());
    }

    void peerThatRoutesEverythingNeedsNoAdditions()
    {
        Harness h;
        h.server.setScript(engineLike({"0.0.0.0/0"}));
        h.server.listen();
        QCOMPARE(h.allow({"34.1.2.3"}), QStringList());
        QCOMPARE(h.allow({"8.8.8.8"}, true), QStringList());
        QVERIFY(h.client.everythingRouted());
        QCOMPARE(h.server.requests().size(), 1); // the get alone
        QVERIFY(h.problems.isEmpty());
    }

    void allowAddsTheRightEntries_data()
    {
        QTest::addColumn<QStringList>("addresses");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("private and multicast skipped")
            << QStringList{"10.1.2.3", "192.168.1.1", "224.0.0.1", "172.16.0.1", "169.254.1.1", "127.0.0.1", "0.1.2.3", "100.64.1.1"}
            << false << QStringList{"100.64.1.1/32"};
        // Anything that is not exactly four decimal octets in range is ignored.
        QTest::newRow("not addresses") << QStringList{"34.1.2", "34.1.2.256", "a.b.c.d", "34.1.2.3.4", "+34.1.2.3"} << false << QStringList{};
        // Wide mode folds both hosts into their shared /24, sent once.
        QTest::newRow("wide joins a /24") << QStringList{"34.1.2.3", "34.1.2.9"} << true << QStringList{"34.1.2.0/24"};
        // Duplicates collapse, and the first-seen order is kept.
        QTest::newRow("narrow keeps hosts") << QStringList{"34.1.2.3", "34.1.2.9", "34.1.2.3"} << false << QStringList{"34.1.2.3/32", "34.1.2.9/32"};
        QTest::newRow("endpoint's own /24 stays narrow") << QStringList{"5.6.7.20", "35.0.0.1"} << true << QStringList{"5.6.7.20/32", "35.0.0.0/24"};
        QTest::newRow("the endpoint itself never") << QStringList{"5.6.7.8", "35.0.0.1"} << false << QStringList{"35.0.0.1/32"};
        QTest::newRow("the endpoint itself never, wide") << QStringList{"5.6.7.8"} << true << QStringList{};
        QTest::newRow("covered by an allowed /24") << QStringList{"151.101.7.9"} << true << QStringList{};
        // Both are already covered: one by its own /32 and one by the /24.
        QTest::newRow("already allowed host") << QStringList{"9.9.9.9", "151.101.7.200"} << false << QStringList{};
        // An entry with the `udp:` prefix does not count as coverage, so the host is still added.
        QTest::newRow("udp-only /24 covers nothing") << QStringList{"52.1.1.5"} << false << QStringList{"52.1.1.5/32"};
    }

    void allowAddsTheRightEntries()
    {
        QFETCH(QStringList, addresses);
        QFETCH(bool, wide);
        QFETCH(QStringList, entries);
        Harness h;
        // Every row starts from the same AllowedIPs: a /24, a single host and a `udp:`-prefixed
        // /24.
        h.server.setScript(engineLike({"151.101.7.0/24", "9.9.9.9/32", "udp:52.1.1.0/24"}));
        h.server.listen();
        QCOMPARE(h.allow(addresses, wide), entries);
        // The route callback receives exactly the entries returned, in the same order.
        QCOMPARE(h.routes, entries);
        // With nothing to add, no `set` follows the priming `get`.
        if (entries.isEmpty()) {
            QCOMPARE(h.server.requests().size(), 1);
            return;
        }
        // Expected `set` format: the peer key in lowercase hex, one `allowed_ip` line per entry,
        // then an empty line.
        QByteArray set = "set=1\npublic_key=" + kPeerHex + "\n";
        for (const QString& entry : entries)
            set += "allowed_ip=" + entry.toLatin1() + "\n";
        QCOMPARE(h.server.requests().value(1), set + "\n");
        // Entries just added are remembered, so repeating the call sends no second `set`.
        QCOMPARE(h.allow(addresses, wide), QStringList()); // known now
        QCOMPARE(h.server.requests().size(), 2);
    }

    // Answers a console's network can make up open /24s only up to the connection's bound;
    // after it each address is opened alone, and the lease's own /24s never count.
    void wideOpeningsStopAtTheConnectionsBound()
    {
        // The bound is lowered to 2 wide prefixes for this test.
        Harness h(kServerKey, "5.6.7.8:51820", 2);
        h.server.setScript(engineLike({"151.101.7.0/24"}));
        h.server.listen();
        QCOMPARE(h.allow({"34.1.2.3", "34.1.2.9", "35.1.1.1", "36.1.1.1"}, true),
                 (QStringList{"34.1.2.0/24", "35.1.1.0/24", "36.1.1.1/32"}));
        QCOMPARE(h.allow({"37.1.1.1", "34.1.2.77", "151.101.7.9"}, true), QStringList{"37.1.1.1/32"});
        // The bound notice is posted only once across both calls.
        QCOMPARE(h.problems, QStringList{"سقفِ بازه‌های /24 این اتصال پر است؛ نشانی‌های تازه تک‌تک باز می‌شوند."});
    }

    void refusedSetSwitchesLiveRoutingOff()
    {
        Harness h;
        // The engine answers every `set` with a non-zero errno.
        h.server.setScript(engineLike({}, "errno=22\n\n"));
        h.server.listen();
        QCOMPARE(h.allow({"34.1.2.3"}), QStringList());
        QCOMPARE(h.problems, QStringList{"موتور AllowedIPs را نپذیرفت: errno=22"});
        QVERIFY(!h.client.liveRouting());
        // After the refusal only the earlier `get` and `set` exist, and the route callback was
        // never called, so routes follow an accepted `set` only.
        QCOMPARE(h.allow({"35.1.2.3"}), QStringList());
        QCOMPARE(h.server.requests().size(), 2);
        QVERIFY(h.routes.isEmpty());
    }

    void setGlitchKeepsTheEntriesForTheNextCall()
    {
        Harness h;
        int sets = 0;
        h.server.setScript([&](const QByteArray& request) {
            // Only the first two `set` requests are closed without a reply.
            if (request.startsWith("set=1") && ++sets <= 2)
                return Answer{{}, 0, 0, true};
            return engineLike({})(request);
        });
        h.server.listen();
        const QString kept = "AllowedIPs این بار بهروز نشد؛ 1 مسیر برای پاسخ بعدی میماند.";
        QCOMPARE(h.allow({"34.1.2.3"}), QStringList());
        QCOMPARE(h.allow({"34.1.2.3"}), QStringList());
        // The kept-entries notice appears once although two sets failed.
        QCOMPARE(h.problems, QStringList{kept}); // once
        QVERIFY(h.client.liveRouting());
        // The third call finally sends the entry left over from the glitched attempts.
        QCOMPARE(h.allow({"34.1.2.3"}), QStringList{"34.1.2.3/32"});
        QCOMPARE(h.routes, QStringList{"34.1.2.3/32"});
    }

    // Three `set` glitches in a row exhaust the retries and switch live routing off.
    void thirdSetGlitchSwitchesOff()
    {
        Harness h;
        h.server.setScript([](const QByteArray& request) {
            return request.startsWith("set=1") ? Answer{{}, 0, 0, true} : engineLike({})(request);
        });
        h.server.listen();
        for (int i = 0; i < 3; ++i)
            QCOMPARE(h.allow({"34.1.2.3"}), QStringList());
        QCOMPARE(h.problems.last(), QString("سوکت UAPI جواب نداد؛ مسیر زندهی دامنهها خاموش شد."));
        QVERIFY(!h.client.liveRouting());
    }

    void peerOrKeyProblemsSwitchOff_data()
    {
        QTest::addColumn<QString>("serverKey");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("problem");
        // A reply whose only candidate peer has another key fails the lookup; `short key` and `not
        // base64` fail before any lookup, with the decoding reason in the notice.
        QTest::newRow("other peer") << kServerKey << getReply({}, QByteArray(64, 'a')) << "peer با کلید این اجاره روی تونل پیدا نشد.";
        QTest::newRow("short key") << "AAAAAAAAAAAAAAAAAAAAAA==" << getReply({}) << "کلید نود خوانده نشد: کلید باید ۳۲ بایت باشد، نه 16";
        QTest::newRow("not base64") << "not*base64" << getReply({}) << "کلید نود خوانده نشد: متن base64 درست نیست";
        // An engine error on `get` switches routing off with the same notice as a missing channel.
        QTest::newRow("engine error") << kServerKey << QByteArray("errno=1\n\n") << kUnavailable;
    }

    void peerOrKeyProblemsSwitchOff()
    {
        QFETCH(QString, serverKey);
        QFETCH(QByteArray, reply);
        QFETCH(QString, problem);
        Harness h(serverKey);
        h.server.answerAlways(reply);
        h.server.listen();
        QCOMPARE(h.allow({"34.1.2.3"}), QStringList());
        QCOMPARE(h.problems, QStringList{problem});
        QVERIFY(!h.client.liveRouting());
    }

    // A failing route callback is reported only once, yet the entries are still returned and live
    // routing stays on.
    void failedAdapterRouteIsReportedOncePerConnection()
    {
        Harness h;
        h.routeWorks = false;
        h.server.setScript(engineLike({}));
        h.server.listen();
        QCOMPARE(h.allow({"34.1.2.3", "35.1.2.3"}), (QStringList{"34.1.2.3/32", "35.1.2.3/32"}));
        QCOMPARE(h.allow({"36.1.2.3"}), QStringList{"36.1.2.3/32"});
        QCOMPARE(h.problems, QStringList{"مسیر تازه روی آداپتور تونل ننشست."});
        QVERIFY(h.client.liveRouting()); // the AllowedIPs change stands
    }

    // Each reply is delayed 100 ms so that both calls overlap while priming.
    void concurrentCallsPrimeOnce()
    {
        Harness h;
        h.server.setScript([](const QByteArray& request) {
            Answer answer = engineLike({})(request);
            answer.delayMs = 100;
            return answer;
        });
        h.server.listen();
        QStringList a, b;
        auto both = [&]() -> QCoro::Task<> {
            auto first = h.client.allowAddresses({"34.1.2.3"}, false);
            auto second = h.client.allowAddresses({"35.1.2.3"}, false);
            a = co_await std::move(first);
            b = co_await std::move(second);
        };
        QVERIFY(test::runVoidTask(both()));
        QCOMPARE(a, QStringList{"34.1.2.3/32"});
        QCOMPARE(b, QStringList{"35.1.2.3/32"});
        // Both overlapping calls share one priming `get`.
        QCOMPARE(h.server.requests().count("get=1\n\n"), 1);
    }

    void endpointHostIsTheTextBeforeTheColon_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("host");
        QTest::newRow("address and port") << "5.6.7.8:51820" << "5.6.7.8";
        QTest::newRow("no port") << "5.6.7.8" << "5.6.7.8";
        // A leading colon keeps the whole text as the host.
        QTest::newRow("colon first") << ":5.6.7.8" << ":5.6.7.8";
        // A host without a dot yields no endpoint host.
        QTest::newRow("no dot") << "localhost:51820" << QString();
    }

    void endpointHostIsTheTextBeforeTheColon()
    {
        QFETCH(QString, endpoint);
        QFETCH(QString, host);
        // Empty callbacks and default options are enough, since only `endpointHost` is used.
        UapiClient client(kServerKey, endpoint, {}, {});
        QCOMPARE(client.endpointHost().value_or(QString()), host);
    }
};

QTEST_GUILESS_MAIN(UapiClientTest)
#include "uapi_client_test.moc"
