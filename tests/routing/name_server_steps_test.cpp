/*
 * Tests the steps that attach a tunnel address to the local name server, abandon it, and resume
 * it, while pointing the tunnel's DNS with netsh and flushing the resolver cache with ipconfig. No
 * real command runs because everything goes through a FakeRunner. Each test starts a harness
 * server for "*.game.test" and calls one step with a TunnelDns built on the fake runner and a sink
 * that collects the lines written. It then checks those lines, the server's listener addresses and
 * the exact commands run. Data rows pair each situation with the single line expected, or with
 * none.
 */
#include "name_server_harness.h"
#include "routing/name_server_steps.h"
#include "support/dns_test_messages.h"
#include "support/fake_runner.h"

#include <QTest>

using namespace velmora;
using namespace velmora::test;
using namespace std::chrono_literals;

namespace {

const QStringList kSetDns{"interface", "ipv4", "set", "dnsservers", "name=velmora", "source=static",
                          "address=127.0.0.2", "register=none", "validate=no"};

// Turns each recorded call into one "program arguments" string, so whole command lines can be
// compared in the order they ran.
QStringList programs(const FakeRunner& fake)
{
    QStringList names;
    for (const CommandRequest& call : fake.calls())
        names.append(call.program + QLatin1Char(' ') + call.arguments.join(QLatin1Char(' ')));
    return names;
}

}

class NameServerStepsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void attachPointsTheTunnelDnsAtTheNewListener_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("current");
        QTest::addColumn<int>("netshExit");
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<bool>("netshCalled");

        QTest::newRow("listening, DNS moved") << "127.0.0.2" << true << 0
                                              << QStringList{"نامسرور محلی روی 127.0.0.2 هم — DNS تونل همانجاست"} << true;
        QTest::newRow("listening, netsh failed") << "127.0.0.2" << true << 1
                                                 << QStringList{"DNS تونل به 127.0.0.2 نرفت؛ روی 127.0.0.1 ماند"} << true;
        // When the predicate reports the server is no longer current, nothing is written and netsh
        // is skipped, even though the listener address is valid.
        QTest::newRow("no longer the connection's server") << "127.0.0.2" << false << 0 << QStringList{} << false;
        QTest::newRow("address not on this machine")
            << "192.0.2.77" << true << 0 << QStringList{"نامسرور محلی روی 192.0.2.77 بالا نیامد؛ DNS تونل روی 127.0.0.1 ماند"}
            << false;
    }

    void attachPointsTheTunnelDnsAtTheNewListener()
    {
        QFETCH(QString, address);
        QFETCH(bool, current);
        QFETCH(int, netshExit);
        QFETCH(QStringList, log);
        QFETCH(bool, netshCalled);
        NameServerHarness h;
        auto server = h.start({"*.game.test"});
        QVERIFY(server);
        FakeRunner fake;
        // Scripted replies for netsh calls whose arguments match "dnsservers" and for ipconfig
        // calls matching "flushdns".
        fake.on("netsh", "dnsservers", CommandResult{netshExit, ""});
        fake.on("ipconfig", "flushdns", CommandResult{0, ""});
        QStringList written;
        QElapsedTimer timer;
        timer.start();
        // The last argument tells the step whether this server is still the connection's one; each
        // row fixes its answer.
        QVERIFY(runVoidTask(attachTunnelAddress(server.get(), address, TunnelDns(fake.runner()),
                                                [&](const QString& line) { written.append(line); },
                                                [current] { return current; })));
        // attachTunnelAddress must not wait for the address to appear, unlike addListener with a
        // retry window.
        QVERIFY(timer.elapsed() < 500); // no retry window for the tunnel address
        QCOMPARE(written, log);
        QCOMPARE(fake.callsTo("netsh").size(), netshCalled ? 1 : 0);
        if (netshCalled)
            QCOMPARE(fake.callsTo("netsh")[0].arguments, QStringList(kSetDns));
        // The cache flush runs exactly once in every row, whether netsh succeeded, failed or was
        // skipped, and it is always the last command.
        QCOMPARE(fake.callsTo("ipconfig").size(), 1);
        QCOMPARE(fake.calls().last().arguments, QStringList{"/flushdns"});
    }

    // After giveUp, attaching runs no command and writes no line. The listener list is empty, so
    // even the loopback listener is gone.
    void attachDoesNothingAfterGiveUp()
    {
        NameServerHarness h;
        auto server = h.start({"*.game.test"});
        QVERIFY(server);
        server->giveUp();
        FakeRunner fake;
        QStringList written;
        QVERIFY(runVoidTask(attachTunnelAddress(server.get(), "127.0.0.2", TunnelDns(fake.runner()),
                                                [&](const QString& line) { written.append(line); }, {})));
        QVERIFY(fake.calls().isEmpty());
        QVERIFY(written.isEmpty());
        QVERIFY(server->listenerAddresses().isEmpty());
    }

    // Rows differ only in whether a console listener exists, which adds a clause to the single
    // abandon line.
    void abandonGivesTheTunnelTheLeaseDnsBack_data()
    {
        QTest::addColumn<bool>("console");
        QTest::addColumn<QString>("line");

        QTest::newRow("this computer only") << false << "نامسرور محلی کنار گذاشته شد — DNS روی 9.9.9.9";
        QTest::newRow("a console still asks")
            << true << "نامسرور محلی کنار گذاشته شد — DNS روی 9.9.9.9؛ کنسول همچنان از آن میپرسد";
    }

    void abandonGivesTheTunnelTheLeaseDnsBack()
    {
        QFETCH(bool, console);
        QFETCH(QString, line);
        NameServerHarness h;
        auto server = h.start({"*.game.test"});
        QVERIFY(server);
        if (console)
            QCOMPARE(runTask(server->addListener("127.0.0.3", 0ms, true)), std::optional<bool>(true));
        FakeRunner fake;
        // Both commands fail, yet the single expected line mentions no failure, and netsh and then
        // ipconfig still both run.
        fake.on("netsh", "dnsservers", CommandResult{1, "failed"});
        fake.on("ipconfig", "flushdns", CommandResult{1, "no cache"});
        QStringList written;
        QVERIFY(runVoidTask(abandonLocalNameServer(server.get(), "9.9.9.9", TunnelDns(fake.runner()),
                                                   [&](const QString& text) { written.append(text); })));
        QVERIFY(server->hasGivenUp());
        QCOMPARE(server->listenerAddresses(), console ? QStringList{"127.0.0.3"} : QStringList{});
        QCOMPARE(written, QStringList{line});
        QCOMPARE(programs(fake), QStringList({"netsh interface ipv4 set dnsservers name=velmora source=static "
                                              "address=9.9.9.9 register=none validate=no",
                                              "ipconfig /flushdns"}));
    }

    // An empty tunnelAddress becomes std::nullopt below; that row expects no netsh call and no
    // extra listener.
    void resumeBringsTheTunnelDnsBack_data()
    {
        QTest::addColumn<QString>("tunnelAddress"); // empty: the lease routes everything
        QTest::addColumn<int>("netshExit");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("dnsAt");
        QTest::addColumn<QStringList>("listeners");

        QTest::newRow("tunnel address") << "127.0.0.2" << 0
                                        << "نامسرور بالادست دوباره جواب داد — مسیر زنده برگشت، DNS روی 127.0.0.2"
                                        << "127.0.0.2" << QStringList{"127.0.0.1", "127.0.0.2"};
        QTest::newRow("tunnel address not on this machine")
            << "192.0.2.77" << 0 << "نامسرور بالادست دوباره جواب داد — مسیر زنده برگشت، DNS روی 127.0.0.1" << "127.0.0.1"
            << QStringList{"127.0.0.1"};
        QTest::newRow("netsh failed") << "127.0.0.2" << 1
                                      << "نامسرور بالادست دوباره جواب داد — مسیر زنده برگشت، ولی DNS تونل به 127.0.0.2 نرفت"
                                      << "127.0.0.2" << QStringList{"127.0.0.1", "127.0.0.2"};
        QTest::newRow("lease routes everything") << "" << 0 << "نامسرور بالادست دوباره جواب داد — مسیر زنده برگشت" << ""
                                                 << QStringList{"127.0.0.1"};
    }

    void resumeBringsTheTunnelDnsBack()
    {
        QFETCH(QString, tunnelAddress);
        QFETCH(int, netshExit);
        QFETCH(QString, line);
        QFETCH(QString, dnsAt);
        QFETCH(QStringList, listeners);
        NameServerHarness h;
        // A short upstream check period lets the given-up server poll upstream quickly. An answer
        // with no records still counts as a reply, so onResume fires and h.resumes reaches 1
        // within the two-second wait.
        h.options.upstreamCheckPeriod = 100ms;
        h.upstream.setAnswer([](const QByteArray& query) -> std::optional<QByteArray> { return dnsAnswer(query, {}); });
        auto server = h.start({"*.game.test"});
        QVERIFY(server);
        server->giveUp();
        QVERIFY(waitUntil([&] { return h.resumes == 1; }, 2s));

        FakeRunner fake;
        fake.on("netsh", "dnsservers", CommandResult{netshExit, ""});
        fake.on("ipconfig", "flushdns", CommandResult{0, ""});
        QStringList written;
        const std::optional<QString> address = tunnelAddress.isEmpty() ? std::nullopt : std::optional(tunnelAddress);
        QVERIFY(runVoidTask(resumeLocalNameServer(server.get(), address, TunnelDns(fake.runner()),
                                                  [&](const QString& text) { written.append(text); })));
        QCOMPARE(written, QStringList{line});
        QCOMPARE(server->listenerAddresses(), listeners);
        QCOMPARE(fake.callsTo("netsh").size(), dnsAt.isEmpty() ? 0 : 1);
        if (!dnsAt.isEmpty())
            QVERIFY(fake.callsTo("netsh")[0].arguments.contains("address=" + dnsAt));
        QCOMPARE(fake.callsTo("ipconfig").size(), 1);
    }

    // No resume is awaited here, so the server stays given up and the resume step runs no command,
    // writes no line and opens no listener.
    void resumeDoesNothingForAServerStillGivenUp()
    {
        NameServerHarness h;
        auto server = h.start({"*.game.test"});
        QVERIFY(server);
        server->giveUp();
        FakeRunner fake;
        QStringList written;
        QVERIFY(runVoidTask(resumeLocalNameServer(server.get(), QStringLiteral("127.0.0.2"), TunnelDns(fake.runner()),
                                                  [&](const QString& text) { written.append(text); })));
        QVERIFY(fake.calls().isEmpty());
        QVERIFY(written.isEmpty());
        QVERIFY(server->listenerAddresses().isEmpty());
        server->stop();
    }
};

QTEST_GUILESS_MAIN(NameServerStepsTest)
#include "name_server_steps_test.moc"
