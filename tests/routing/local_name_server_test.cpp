/*
 * Drives LocalNameServer through NameServerHarness, which starts it on a loopback port against a
 * FakeDnsUpstream and records every allow call, console-address call, status line, give-up and
 * resume. Queries go in as UDP datagrams built with dns::buildQuery. The server relays them
 * upstream, and when the name matches a lease pattern, or the query came in on a console listener,
 * it opens the answered addresses through the allow callback before it sends the answer. The tests
 * cover when the server starts, the probe name, relaying and matching replies, the caps on relays
 * and on addresses, counting failures up to a give-up and recovering from it, listeners,
 * prewarming and reopening.
 */
#include "name_server_harness.h"
#include "routing/dns_message.h"
#include "support/dns_test_messages.h"

#include <QTest>
#include <QSet>
#include <QUdpSocket>
#include <cerrno>

using namespace velmora;
using namespace velmora::test;
using namespace std::chrono_literals;

namespace {

// Upstream that answers every A question with the given records.
FakeDnsUpstream::Answer answering(QList<DnsRecord> records)
{
    // The records are captured by value, so every query gets the same records answered under its
    // own header and question.
    return [records](const QByteArray& query) -> std::optional<QByteArray> { return dnsAnswer(query, records); };
}

// Upstream that turns anything it gets into a "response" with the same bytes.
std::optional<QByteArray> echoAsResponse(const QByteArray& query)
{
    QByteArray answer = query;
    // Setting the top bit of the third byte marks the packet as a response, the DNS QR flag.
    // Packets of two bytes or fewer come back unchanged, since index 2 would not exist.
    if (answer.size() > 2)
        answer[2] = char(answer[2] | 0x80);
    return answer;
}

}

class LocalNameServerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void startsOnlyWhenNeeded_data()
    {
        QTest::addColumn<QStringList>("domains");
        QTest::addColumn<bool>("alwaysStart");
        QTest::addColumn<QString>("upstream");
        QTest::addColumn<bool>("started");

        // With no names the server starts only when alwaysStart is set. The upstream must be
        // written as an IP address: a host name or an empty string keeps it from starting even
        // when names are given.
        QTest::newRow("no names") << QStringList{} << false << "127.0.0.1" << false;
        QTest::newRow("no names, console shared") << QStringList{} << true << "127.0.0.1" << true;
        QTest::newRow("game names") << QStringList{"*.game.test"} << false << "127.0.0.1" << true;
        QTest::newRow("upstream given by name") << QStringList{"*.game.test"} << false << "dns.example" << false;
        QTest::newRow("upstream not an address") << QStringList{"*.game.test"} << true << "" << false;
    }

    void startsOnlyWhenNeeded()
    {
        QFETCH(QStringList, domains);
        QFETCH(bool, alwaysStart);
        QFETCH(QString, upstream);
        QFETCH(bool, started);
        NameServerHarness h;
        auto server = h.start(domains, alwaysStart, upstream);
        QCOMPARE(server != nullptr, started);
        if (server)
            QCOMPARE(server->listenerAddresses(), QStringList{"127.0.0.1"});
        // A server that did not start left the port free.
        QUdpSocket again;
        // DontShareAddress makes this bind fail while the server holds the port, so it succeeds
        // exactly when the server did not start.
        QCOMPARE(again.bind(QHostAddress::LocalHost, h.port, QAbstractSocket::DontShareAddress), !started);
    }

    void noServerWhenLoopbackPortIsTaken()
    {
        NameServerHarness h;
        QUdpSocket holder;
        QVERIFY(holder.bind(QHostAddress::LocalHost, h.port, QAbstractSocket::DontShareAddress));
        // With the loopback port taken, start() returns null rather than a server without a
        // listener.
        QVERIFY(!h.start({"*.game.test"}));
    }

    void probeNameIsAnsweredWithoutUpstream()
    {
        NameServerHarness h;
        auto server = h.start({"*.game.test"});
        QVERIFY(server);
        // selfTest sends the probe name to the given address and port and waits up to 1500 ms; the
        // server answers it locally.
        QCOMPARE(runTask(LocalNameServer::selfTest("127.0.0.1", 1500ms, h.port)), std::optional<bool>(true));

        const QByteArray query = dns::buildQuery(0x5151, LocalNameServer::kProbeName);
        const auto answer = h.ask(query);
        QVERIFY(answer);
        QCOMPARE(quint8(answer->at(2)), quint8(0x81));
        QCOMPARE(quint8(answer->at(3)), quint8(0x83));
        // Past the two flag bytes, the reply repeats the query byte for byte.
        QCOMPARE(answer->mid(4), query.mid(4));
        // The probe never goes upstream.
        QVERIFY(h.upstream.queries().isEmpty());
    }

    void selfTestAsksTwiceThenFails()
    {
        FakeDnsUpstream silent;
        // With a silent upstream, the self-test sends the same probe query twice within its 700 ms
        // and then reports false instead of nullopt.
        QCOMPARE(runTask(LocalNameServer::selfTest("127.0.0.1", 700ms, silent.port())), std::optional<bool>(false));
        QCOMPARE(silent.queries().size(), 2);
        QCOMPARE(silent.queries()[0], silent.queries()[1]);
        QCOMPARE(dns::readQuestionName(silent.queries()[0]).value_or(QString()), LocalNameServer::kProbeName);
    }

    void gameAnswerIsOpenedBeforeItIsSent()
    {
        NameServerHarness h;
        const QByteArray edge = encodeDnsName("edge.cdn.test");
        // A CNAME to edge.cdn.test followed by two A records owned by that name, so only the A
        // records carry addresses.
        h.upstream.setAnswer(answering({cnameRecord("edge.cdn.test"), aRecord("203.0.113.5", edge),
                                        aRecord("203.0.113.6", edge)}));
        // The allow callback takes 150 ms, yet the events below still show "allowed" before
        // "answered": the reply waits until opening has finished.
        h.allowDelay = 150ms;
        auto server = h.start({"*.game.test"});
        QVERIFY(server);

        // Mixed case still matches "*.game.test", so pattern matching ignores case.
        const QByteArray query = dns::buildQuery(0x0A0A, "Play.Game.Test");
        const auto answer = h.ask(query);
        h.events.append("answered");
        QVERIFY(answer);
        QCOMPARE(*answer, dnsAnswer(h.upstream.queries().value(0), {cnameRecord("edge.cdn.test"),
                                                                     aRecord("203.0.113.5", edge),
                                                                     aRecord("203.0.113.6", edge)}));
        // The query goes upstream byte for byte, and the client gets the upstream's reply
        // unchanged.
        QCOMPARE(h.upstream.queries().value(0), query);
        QCOMPARE(h.allowCalls.size(), 1);
        QCOMPARE(h.allowCalls[0].addresses, QStringList({"203.0.113.5", "203.0.113.6"}));
        QCOMPARE(h.allowCalls[0].wide, false);
        QCOMPARE(h.events, QStringList({"allowed", "answered"}));
        QVERIFY(h.consoleAddressCalls.isEmpty());
    }

    void otherNamesAreOnlyRelayed()
    {
        NameServerHarness h;
        h.upstream.setAnswer(answering({aRecord("192.0.2.1")}));
        auto server = h.start({"*.game.test"});
        QVERIFY(server);
        QVERIFY(h.ask(dns::buildQuery(1, "www.other.test")));
        // "xgame.test" does not match "*.game.test": the pattern only covers names below
        // game.test.
        QVERIFY(h.ask(dns::buildQuery(2, "xgame.test")));
        QVERIFY(h.allowCalls.isEmpty());
    }

    void answerIsSentEvenWhenOpeningFails()
    {
        NameServerHarness h;
        h.upstream.setAnswer(answering({aRecord("203.0.113.9")}));
        h.allowThrows = true;
        auto server = h.start({"*.game.test"});
        QVERIFY(server);
        QVERIFY(h.ask(dns::buildQuery(3, "a.game.test")));
        // The allow callback throws, yet the client is still answered.
        QCOMPARE(h.allowCalls.size(), 1);
    }

    void unreadableQueryIsRelayedUnchanged()
    {
        NameServerHarness h;
        h.upstream.setAnswer(echoAsResponse);
        auto server = h.start({"*.game.test"});
        QVERIFY(server);
        // Opcode 2 with a name that points at itself.
        const QByteArray garbage = QByteArray::fromHex("77771000000100000000000" "0c00c0001");
        const auto answer = h.ask(garbage);
        QVERIFY(answer);
        // Even a query the server cannot parse is relayed unchanged, its reply goes back as is,
        // and nothing is opened.
        QCOMPARE(h.upstream.queries(), QList<QByteArray>{garbage});
        QCOMPARE(*answer, *echoAsResponse(garbage));
        QVERIFY(h.allowCalls.isEmpty());
    }

    void upstreamAnswerIsTakenByTransactionId()
    {
        NameServerHarness h;
        h.upstream.setAnswer(answering({aRecord("203.0.113.7")}));
        QByteArray stranger = dnsAnswer(dns::buildQuery(0x9999, "a.game.test"), {aRecord("6.6.6.6")});
        h.upstream.setNoiseBeforeAnswer(stranger);
        auto server = h.start({"*.game.test"});
        QVERIFY(server);
        QVERIFY(h.ask(dns::buildQuery(0x1111, "a.game.test")));
        QCOMPARE(h.allowCalls.size(), 1);
        QCOMPARE(h.allowCalls[0].addresses, QStringList{"203.0.113.7"});
    }

    void consoleStunNamesAlsoOpenTheNextAddress_data()
    {
        QTest::addColumn<bool>("console");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("answered");
        QTest::addColumn<QStringList>("opened");

        // For queries on a console listener, a name with a stun label, such as stun2 or STUN at
        // any depth, also opens the answered address plus one. A last octet of 254 gets no
        // neighbour, "stunner" is not a stun label, and on this computer's listener nothing extra
        // is opened.
        QTest::newRow("console, stun2") << true << "stun2.example.org" << "198.51.100.20"
                                        << QStringList{"198.51.100.20", "198.51.100.21"};
        QTest::newRow("console, stun label further in") << true << "a.STUN.example.org" << "198.51.100.20"
                                                        << QStringList{"198.51.100.20", "198.51.100.21"};
        QTest::newRow("console, .254 has no next") << true << "stun2.example.org" << "198.51.100.254"
                                                   << QStringList{"198.51.100.254"};
        QTest::newRow("console, not a stun label") << true << "stunner.example.org" << "198.51.100.20"
                                                   << QStringList{"198.51.100.20"};
        QTest::newRow("this computer, stun2") << false << "stun2.example.org" << "198.51.100.20"
                                              << QStringList{"198.51.100.20"};
    }

    void consoleStunNamesAlsoOpenTheNextAddress()
    {
        QFETCH(bool, console);
        QFETCH(QString, name);
        QFETCH(QString, answered);
        QFETCH(QStringList, opened);
        NameServerHarness h;
        h.upstream.setAnswer(answering({aRecord(answered)}));
        auto server = h.start({"*.example.org"});
        QVERIFY(server);
        QCOMPARE(runTask(server->addListener("127.0.0.2", 0ms, true)), std::optional<bool>(true));

        QVERIFY(h.ask(dns::buildQuery(4, name), console ? "127.0.0.2" : "127.0.0.1"));
        QCOMPARE(h.allowCalls.size(), 1);
        QCOMPARE(h.allowCalls[0].addresses, opened);
        QCOMPARE(h.allowCalls[0].wide, console);
        // Only console queries pass their opened list on to the console-address callback.
        QCOMPARE(h.consoleAddressCalls, console ? QList<QStringList>{opened} : QList<QStringList>{});
    }

    void consoleOpensEveryNameAndIsAnnouncedOnce()
    {
        NameServerHarness h;
        h.upstream.setAnswer(answering({aRecord("198.51.100.40")}));
        // No lease names, but alwaysStart keeps the server running for the console.
        auto server = h.start({}, true);
        QVERIFY(server);
        QCOMPARE(runTask(server->addListener("127.0.0.2", 0ms, true)), std::optional<bool>(true));
        QVERIFY(h.ask(dns::buildQuery(5, "store.console.test"), "127.0.0.2"));
        QVERIFY(h.ask(dns::buildQuery(6, "cdn.console.test"), "127.0.0.2"));
        QVERIFY(h.ask(dns::buildQuery(7, "www.other.test")));
        // Both console queries open their addresses, whatever the name; the plain listener's query
        // for an unmatched name opens nothing.
        QCOMPARE(h.allowCalls.size(), 2);
        // The console is announced with one status line, though it asked twice.
        QCOMPARE(h.statuses, QStringList{"کنسول (127.0.0.1) از نامسرورِ برنامه میپرسد"});

        // Nothing new added: the console is not told about it.
        h.allowAddsNothing = true;
        QVERIFY(h.ask(dns::buildQuery(8, "cdn.console.test"), "127.0.0.2"));
        // The count stays at 2: when an allow call adds nothing, the console is not told.
        QCOMPARE(h.consoleAddressCalls.size(), 2);
    }

    void giveUpNeedsFourFailuresOverFiveSeconds()
    {
        NameServerHarness h;
        // A 30 ms relay limit makes each unanswered relay fail quickly, and the fake clock lets
        // the test place each failure at a chosen second.
        h.options.relayLimit = 30ms;
        h.useFakeClock();
        auto server = h.start({"*.game.test"});
        QVERIFY(server);
        const auto failAt = [&](int second, int count) {
            h.setClockSeconds(second);
            QVERIFY(!h.ask(dns::buildQuery(quint16(second), "a.game.test"), "127.0.0.1", 100ms));
            // The failure is counted only once the relay limit has passed, after ask() has already
            // given up, so the test waits for it.
            QVERIFY(waitUntil([&] { return server->upstreamFailures() == count; }));
        };
        for (int second = 0; second < 4; ++second)
            failAt(second, second + 1);
        // Four failures spread over seconds 0 to 3 do not give up.
        QVERIFY(!server->upstreamGaveUp());
        QCOMPARE(h.giveUps, 0);
        failAt(5, 5);
        // The fifth, at second 5, does, and the give-up is raised once.
        QVERIFY(server->upstreamGaveUp());
        QCOMPARE(h.giveUps, 1);
        failAt(9, 6);
        // A further failure at second 9 counts, but does not raise the give-up again.
        QCOMPARE(h.giveUps, 1);
    }

    void anAnswerStartsTheFailureCountAgain()
    {
        NameServerHarness h;
        h.options.relayLimit = 30ms;
        h.useFakeClock();
        bool answer = false;
        h.upstream.setAnswer([&](const QByteArray& query) -> std::optional<QByteArray> {
            if (!answer)
                return std::nullopt;
            return dnsAnswer(query, {aRecord("192.0.2.1")});
        });
        auto server = h.start({"*.game.test"});
        QVERIFY(server);
        int id = 0;
        const auto askAt = [&](int second) {
            h.setClockSeconds(second);
            h.ask(dns::buildQuery(quint16(++id), "www.other.test"), "127.0.0.1", 100ms);
        };
        for (int second : {0, 1, 2})
            askAt(second);
        QVERIFY(waitUntil([&] { return server->upstreamFailures() == 3; }));
        answer = true;
        askAt(3);
        // The answered query at second 3 has already reset the count by the time ask() returns.
        QCOMPARE(server->upstreamFailures(), 0);
        answer = false;
        // Four more failures, but within three seconds of the first of them.
        for (int second : {6, 7, 8, 9})
            askAt(second);
        QVERIFY(waitUntil([&] { return server->upstreamFailures() == 4; }));
        // Four failures in a row at seconds 6 to 9 span only three seconds, so the server does not
        // give up.
        QVERIFY(!server->upstreamGaveUp());
        QCOMPARE(h.giveUps, 0);
    }

    void junkIsDroppedUnrelayed_data()
    {
        QTest::addColumn<QByteArray>("junk");
        QTest::addColumn<bool>("asksAgain");

        // Packets shorter than a header, and packets that are already responses, are dropped
        // without being relayed.
        QTest::newRow("shorter than a header") << QByteArray::fromHex("1234010000") << false;
        QTest::newRow("an answer, not a question")
            << dnsAnswer(dns::buildQuery(0x2222, "a.game.test"), {aRecord("203.0.113.8")}) << false;
        // A header that reads but a question that does not: relayed, yet not held against
        // the upstream when it stays unanswered.
        QTest::newRow("unreadable question") << QByteArray::fromHex("77771000000100000000000" "0c00c0001") << true;
    }

    void junkIsDroppedUnrelayed()
    {
        QFETCH(QByteArray, junk);
        QFETCH(bool, asksAgain);
        NameServerHarness h;
        h.options.relayLimit = 30ms;
        h.useFakeClock();
        auto server = h.start({"*.game.test"});
        QVERIFY(server);
        QUdpSocket client;
        QVERIFY(client.bind(QHostAddress::LocalHost, 0));
        for (int second = 0; second < 7; ++second) {
            h.setClockSeconds(second);
            client.writeDatagram(junk, QHostAddress::LocalHost, h.port);
            // The 60 ms pause is longer than the 30 ms relay limit, so each relay has timed out
            // before the next packet. Seven packets over seconds 0 to 6 would be enough to give up
            // if any of them counted as a failure.
            QTest::qWait(60);
        }
        // Only the unreadable question reaches the upstream, once for each of the seven packets,
        // and failures still stay at zero.
        QCOMPARE(h.upstream.queries().size(), asksAgain ? 7 : 0);
        QCOMPARE(server->upstreamFailures(), 0);
        QCOMPARE(h.giveUps, 0);
        // The server still serves.
        h.upstream.setAnswer(answering({aRecord("203.0.113.8")}));
        // After all that junk, a real query is still answered.
        QVERIFY(h.ask(dns::buildQuery(0x3333, "a.game.test")));
    }

    void relaysInFlightAreCapped()
    {
        NameServerHarness h;
        h.options.maxRelays = 2;
        h.upstream.setAnswer(answering({aRecord("192.0.2.1")}));
        h.upstream.setDelay(300ms);
        auto server = h.start({"*.game.test"});
        QVERIFY(server);
        QUdpSocket client;
        QVERIFY(client.bind(QHostAddress::LocalHost, 0));
        for (quint16 id = 1; id <= 5; ++id)
            client.writeDatagram(dns::buildQuery(id, "www.other.test"), QHostAddress::LocalHost, h.port);
        QVERIFY(waitUntil([&] { return h.upstream.queries().size() == 2; }));
        QTest::qWait(150);
        // With maxRelays 2 and a 300 ms upstream delay, only two of the five queries reach the
        // upstream in the first 150 ms; the rest wait.
        QCOMPARE(h.upstream.queries().size(), 2);
        QCOMPARE(server->relaysInFlight(), 2);
        // The others waited their turn and every one is answered.
        QSet<quint16> answered;
        QVERIFY(waitUntil([&] {
            while (client.hasPendingDatagrams()) {
                QByteArray answer(int(client.pendingDatagramSize()), Qt::Uninitialized);
                client.readDatagram(answer.data(), answer.size());
                answered.insert(dns::transactionId(answer).value_or(0));
            }
            return answered.size() == 5;
        }, 3s));
        // As slots free up the waiting queries go out, until all five are answered and nothing is
        // in flight.
        QCOMPARE(h.upstream.queries().size(), 5);
        QCOMPARE(server->relaysInFlight(), 0);
    }

    void oneAnswerOpensAtMostTheCap()
    {
        NameServerHarness h;
        QList<DnsRecord> records;
        QStringList first;
        // 400 A records spread over 198.18.0.x and 198.18.1.x, with the first 32 kept in order as
        // the expected list to open.
        for (int i = 0; i < 400; ++i) {
            const QString address = QStringLiteral("198.18.%1.%2").arg(i / 200).arg(i % 200 + 1);
            records.append(aRecord(address));
            if (first.size() < 32)
                first.append(address);
        }
        h.upstream.setAnswer(answering(records));
        auto server = h.start({"*.game.test"});
        QVERIFY(server);
        const QByteArray query = dns::buildQuery(0x4444, "big.game.test");
        const auto answer = h.ask(query);
        QVERIFY(answer);
        QCOMPARE(*answer, dnsAnswer(query, records));
        QCOMPARE(h.allowCalls.size(), 1);
        // The client gets all 400 records, but only the first 32 addresses, in answer order, are
        // opened.
        QCOMPARE(h.allowCalls[0].addresses, first);
    }

    void givenUpServerComesBackWhenTheUpstreamAnswers()
    {
        NameServerHarness h;
        h.options.relayLimit = 50ms;
        h.options.upstreamCheckPeriod = 150ms;
        auto server = h.start({"*.game.test"});
        QVERIFY(server);
        server->giveUp();
        // A manual giveUp closes the plain listener.
        QVERIFY(server->listenerAddresses().isEmpty());

        // Silent: asked again every period, and the server stays given up.
        QVERIFY(waitUntil([&] { return h.upstream.queries().size() >= 3; }, 2s));
        QVERIFY(server->hasGivenUp());
        // While the upstream stays silent the server checks it every 150 ms, stays given up and
        // does not resume.
        QCOMPARE(h.resumes, 0);
        QCOMPARE(dns::readQuestionName(h.upstream.queries().constLast()), std::optional<QString>(QString()));

        h.upstream.setAnswer(answering({aRecord("203.0.113.12")}));
        QVERIFY(waitUntil([&] { return h.resumes == 1; }, 2s));
        QVERIFY(!server->hasGivenUp());
        QVERIFY(!server->upstreamGaveUp());
        QCOMPARE(server->listenerAddresses(), QStringList{"127.0.0.1"});
        QVERIFY(h.ask(dns::buildQuery(0x5555, "a.game.test")));
        QCOMPARE(h.allowCalls.size(), 1);

        // Once back, no more checking; a later give-up starts it again, a stop ends it.
        const auto asked = h.upstream.queries().size();
        QTest::qWait(400);
        // Once resumed, it sends no more checks.
        QCOMPARE(h.upstream.queries().size(), asked);
        server->giveUp();
        server->stop();
        QTest::qWait(400);
        QCOMPARE(h.upstream.queries().size(), asked);
        // A giveUp followed at once by stop sends no checks, and resumes stays at 1.
        QCOMPARE(h.resumes, 1);
    }

    void giveUpIsRaisedAgainAfterAResume()
    {
        NameServerHarness h;
        h.options.relayLimit = 30ms;
        h.options.upstreamCheckPeriod = 100ms;
        h.useFakeClock();
        auto server = h.start({"*.game.test"});
        QVERIFY(server);
        const auto failRun = [&](int from) {
            // Six silent queries, one per second over six seconds, are enough for the server to
            // give up on the upstream by itself.
            for (int second = from; second <= from + 5; ++second) {
                h.setClockSeconds(second);
                h.ask(dns::buildQuery(quint16(second + 1), "a.game.test"), "127.0.0.1", 100ms);
            }
        };
        failRun(0);
        QCOMPARE(h.giveUps, 1);
        server->giveUp();
        h.upstream.setAnswer(answering({aRecord("203.0.113.13")}));
        QVERIFY(waitUntil([&] { return h.resumes == 1; }, 2s));
        // An empty answer function makes the upstream silent again.
        h.upstream.setAnswer({});
        failRun(10);
        // After a resume the failure run is counted afresh, and the give-up is raised a second
        // time.
        QCOMPARE(h.giveUps, 2);
    }

    void stoppingWhileAQueryWaitsSendsNothing()
    {
        NameServerHarness h;
        h.upstream.setAnswer(answering({aRecord("203.0.113.1")}));
        h.upstream.setDelay(300ms);
        auto server = h.start({"*.game.test"});
        QVERIFY(server);
        QUdpSocket client;
        QVERIFY(client.bind(QHostAddress::LocalHost, 0));
        client.writeDatagram(dns::buildQuery(9, "a.game.test"), QHostAddress::LocalHost, h.port);
        QVERIFY(waitUntil([&] { return h.upstream.queries().size() == 1; }));
        server->stop();
        QVERIFY(server->listenerAddresses().isEmpty());
        // The upstream still answers the relay pending at stop.
        QVERIFY(waitUntil([&] { return h.upstream.answersSent() == 1; }));
        QTest::qWait(200);
        QVERIFY(!client.hasPendingDatagrams());
        QVERIFY(h.allowCalls.isEmpty());
        // That late answer reaches no client, opens nothing and counts as no failure.
        QCOMPARE(server->upstreamFailures(), 0);
    }

    void listenersFollowGiveUpAndStop()
    {
        NameServerHarness h;
        auto server = h.start({"*.game.test"});
        QVERIFY(server);
        QCOMPARE(runTask(server->addListener("127.0.0.2", 0ms)), std::optional<bool>(true));
        // Adding an address that is already listening succeeds again without listing it twice.
        QCOMPARE(runTask(server->addListener("127.0.0.2", 0ms)), std::optional<bool>(true));
        QCOMPARE(runTask(server->addListener("127.0.0.3", 0ms, true)), std::optional<bool>(true));
        QCOMPARE(server->listenerAddresses(), QStringList({"127.0.0.1", "127.0.0.2", "127.0.0.3"}));
        QCOMPARE(server->consoleAddresses(), QStringList{"127.0.0.3"});

        server->giveUp();
        QVERIFY(server->hasGivenUp());
        // giveUp closes the plain listeners but keeps the console ones. Afterwards new plain
        // listeners are refused and console ones are still accepted.
        QCOMPARE(server->listenerAddresses(), QStringList{"127.0.0.3"});
        QCOMPARE(runTask(server->addListener("127.0.0.4", 0ms)), std::optional<bool>(false));
        QCOMPARE(runTask(server->addListener("127.0.0.5", 0ms, true)), std::optional<bool>(true));
        // The closed port is free again.
        QUdpSocket again;
        QVERIFY(again.bind(QHostAddress::LocalHost, h.port, QAbstractSocket::DontShareAddress));

        server->dropConsoleListeners();
        QVERIFY(server->consoleAddresses().isEmpty());
        // dropConsoleListeners closes the console listeners that giveUp left open.
        QVERIFY(server->listenerAddresses().isEmpty());
        server->stop();
        server->stop();
        // stop can be called twice, and after it even a console listener is refused.
        QCOMPARE(runTask(server->addListener("127.0.0.6", 0ms, true)), std::optional<bool>(false));
    }

    void listenerFailuresAreReported_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("holdPort");
        QTest::addColumn<int>("retryMs");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("atLeastMs");

        // A port held elsewhere fails at once with EADDRINUSE in the status. An address on no
        // interface is retried for the whole window and reports EADDRNOTAVAIL, and with a zero
        // window it fails at once. Text that is not an address gets a status with no error code.
        QTest::newRow("port held by another program")
            << "127.0.0.6" << true << 1000
            << QStringLiteral("گوش دادن روی 127.0.0.6 نشد (خطای ویندوز %1) — کسِ دیگری پورت ۵۳ را گرفته").arg(EADDRINUSE)
            << 0;
        QTest::newRow("address on no interface, retried for the window")
            << "192.0.2.77" << false << 600
            << QStringLiteral("گوش دادن روی 192.0.2.77 نشد (خطای ویندوز %1) — این نشانی روی هیچ رابطِ وصلی نیست")
                   .arg(EADDRNOTAVAIL)
            << 600;
        QTest::newRow("no window, no retry")
            << "192.0.2.77" << false << 0
            << QStringLiteral("گوش دادن روی 192.0.2.77 نشد (خطای ویندوز %1) — این نشانی روی هیچ رابطِ وصلی نیست")
                   .arg(EADDRNOTAVAIL)
            << 0;
        QTest::newRow("not an address") << "gateway" << false << 1000 << QStringLiteral("گوش دادن روی gateway نشد") << 0;
    }

    void listenerFailuresAreReported()
    {
        QFETCH(QString, address);
        QFETCH(bool, holdPort);
        QFETCH(int, retryMs);
        QFETCH(QString, status);
        QFETCH(int, atLeastMs);
        NameServerHarness h;
        auto server = h.start({"*.game.test"});
        QVERIFY(server);
        QUdpSocket holder;
        if (holdPort)
            QVERIFY(holder.bind(QHostAddress(address), h.port, QAbstractSocket::DontShareAddress));
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(runTask(server->addListener(address, std::chrono::milliseconds(retryMs), true)),
                 std::optional<bool>(false));
        QVERIFY(timer.elapsed() >= atLeastMs);
        if (atLeastMs == 0)
            QVERIFY(timer.elapsed() < 200);
        QCOMPARE(h.statuses, QStringList{status});
        // A failed addListener leaves the existing listener in place and reports one status line.
        QCOMPARE(server->listenerAddresses(), QStringList{"127.0.0.1"});
    }

    void prewarmOpensWhatTheConsoleNamesResolveTo()
    {
        NameServerHarness h;
        h.options.prewarmNames = {"a.console.test", "b.console.test", "c.console.test", "d.console.test"};
        h.options.relayLimit = 100ms;
        h.upstream.setAnswer([](const QByteArray& query) -> std::optional<QByteArray> {
            const QString name = dns::readQuestionName(query).value_or(QString());
            if (name == "a.console.test")
                return dnsAnswer(query, {aRecord("203.0.113.1"), aRecord("203.0.113.2")});
            if (name == "c.console.test")
                return dnsAnswer(query, {cnameRecord("x.console.test")});
            if (name == "d.console.test")
                return dnsAnswer(query, {aRecord("198.51.100.9")});
            return std::nullopt; // b stays silent
        });
        auto server = h.start({}, true);
        QVERIFY(server);
        // b stays silent until the 100 ms relay limit. Only a and d answer with A records, giving
        // two allow calls, both wide; c answers with a CNAME alone and opens nothing.
        QCOMPARE(runTask(server->prewarmConsoleNames()), std::optional<int>(3));
        QCOMPARE(h.upstream.queries().size(), 4);
        QCOMPARE(h.allowCalls.size(), 2);
        QVERIFY(h.allowCalls[0].wide && h.allowCalls[1].wide);
        QCOMPARE(h.allowCalls[1].addresses, QStringList{"198.51.100.9"});
        // The unanswered prewarm query is not counted as an upstream failure.
        QCOMPARE(server->upstreamFailures(), 0);

        server->stop();
        // After stop, prewarming sends nothing and returns 0.
        QCOMPARE(runTask(server->prewarmConsoleNames()), std::optional<int>(0));
        QCOMPARE(h.upstream.queries().size(), 4);
        QCOMPARE(LocalNameServer::consolePlatformHosts().size(), 16);
    }

    void prewarmStopsWithTheServer()
    {
        NameServerHarness h;
        h.options.prewarmNames = {"a.console.test", "b.console.test"};
        h.upstream.setAnswer(answering({aRecord("203.0.113.1")}));
        h.upstream.setDelay(200ms);
        auto server = h.start({}, true);
        QVERIFY(server);
        QObject::connect(&h.upstream, &FakeDnsUpstream::queryReceived, server.get(), [&] { server->stop(); });
        // Stopping the server when the first prewarm query arrives ends the prewarm: the second
        // name is never asked, nothing is opened and the result is 0.
        QCOMPARE(runTask(server->prewarmConsoleNames()), std::optional<int>(0));
        QCOMPARE(h.upstream.queries().size(), 1);
        QVERIFY(h.allowCalls.isEmpty());
    }

    void reopenAddressesOpensWide()
    {
        NameServerHarness h;
        auto server = h.start({}, true);
        QVERIFY(server);
        // An empty list returns 0 without calling allow.
        QCOMPARE(runTask(server->reopenAddresses({})), std::optional<int>(0));
        QVERIFY(h.allowCalls.isEmpty());
        // Both addresses go in one allow call, which is wide.
        QCOMPARE(runTask(server->reopenAddresses({"203.0.113.1", "203.0.113.2"})), std::optional<int>(2));
        QCOMPARE(h.allowCalls.size(), 1);
        QVERIFY(h.allowCalls[0].wide);
        h.allowThrows = true;
        // When allow throws the result is 0, but the call is still recorded.
        QCOMPARE(runTask(server->reopenAddresses({"203.0.113.3"})), std::optional<int>(0));
        server->stop();
        QCOMPARE(runTask(server->reopenAddresses({"203.0.113.4"})), std::optional<int>(0));
        // After stop, reopenAddresses returns 0 without calling allow, so only the two earlier
        // calls are recorded.
        QCOMPARE(h.allowCalls.size(), 2);
    }
};

QTEST_GUILESS_MAIN(LocalNameServerTest)
#include "local_name_server_test.moc"
