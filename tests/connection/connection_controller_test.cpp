// The connection controller against stand-ins for the backend, the engine, the routes and the
// probes: what it leaves behind when an attempt fails, what the configuration and the system
// DNS get, how the gateway wait and the route trials behave, and the lease renewal.
#include "api/api_error.h"
#include "latency/cancel_token.h"
#include "connection/connection_controller.h"
#include "connection/tunnel_error.h"
#include "routing/local_name_server.h"
#include "support/connection_rig.h"
#include "support/coro_test.h"

#include <QTest>
#include <QTimer>

using namespace velmora;
using namespace velmora::test;
using namespace std::chrono_literals;

namespace {

// The game id passed to every connect; the trial's log heading at the end expects this exact name.
const QString kGame = QStringLiteral("skyreach-arena");

QString dnsLine(const QString& config)
{
    for (const QString& line : config.split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("DNS")))
            return line.section(QLatin1Char('='), 1).trimmed();
    return {};
}

int callsWith(const FakeRunner& runner, const QString& program, const QString& argument)
{
    int count = 0;
    for (const CommandRequest& call : runner.callsTo(program))
        count += call.arguments.contains(argument) ? 1 : 0;
    return count;
}

}

class ConnectionControllerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cancellingWhileTheLeaseIsRequestedReleasesIt()
    {
        ConnectionRig rig;
        rig.backend->leaseDelay = 150ms;
        ConnectionController controller(rig.parts(), ConnectionRig::quickTiming());
        auto cancel = CancelToken::make();
        // The timer is parented to the token, and the lambda's copy of the shared pointer keeps
        // the token alive until it fires.
        QTimer::singleShot(30ms, cancel.get(), [cancel] { cancel->cancel(); });

        const auto error = runTaskExpectingThrow<TunnelError>(controller.connect(cancel, kGame, "de-fra", std::nullopt));
        QVERIFY(error);
        QCOMPARE(error->kind, TunnelFailure::setup);
        QCOMPARE(error->message, QStringLiteral("اتصال لغو شد."));
        // The grant still arrives after the cancel, and it must be released. Neither a config nor
        // a pin is made, because the attempt never reached the engine.
        QCOMPARE(rig.backend->granted.size(), 1);
        QCOMPARE(rig.backend->released, rig.backend->granted);
        QVERIFY(rig.configTexts.isEmpty());
        QVERIFY(!rig.pinned);
        QVERIFY(!controller.isConnected());
        QVERIFY(rig.logLines().contains(QStringLiteral("پیش از بالا آمدن رابط رها شد")));
    }

    // A disconnect (the window's close, a logout) while an attempt is still being set up
    // stops the attempt and returns only once it has unwound: nothing it built stays up,
    // whichever stage it was in.
    void disconnectWhileConnectingWaitsForTheAttempt_data()
    {
        QTest::addColumn<QString>("stage");
        QTest::newRow("lease in flight") << "lease";
        QTest::newRow("engine starting") << "engine";
        QTest::newRow("gateway loop") << "gateway";
    }

    void disconnectWhileConnectingWaitsForTheAttempt()
    {
        QFETCH(QString, stage);
        ConnectionRig rig;
        // Each row stalls exactly one step: the lease answer, the engine bring-up, or the gateway
        // (0 means it never answers; 1 answers at once).
        rig.backend->leaseDelay = stage == "lease" ? 150ms : 0ms;
        rig.bringUpDelay = stage == "engine" ? 150ms : 0ms;
        rig.gatewayAnswersFrom = stage == "gateway" ? 0 : 1;
        ConnectionController controller(rig.parts(), ConnectionRig::quickTiming());
        std::optional<QString> failure;
        bool ended = false;
        auto attempt = [&]() -> QCoro::Task<> {
            try {
                co_await controller.connect(CancelToken::make(), kGame, "de-fra", std::nullopt);
            } catch (const TunnelError& e) {
                failure = e.message;
            }
            ended = true;
        };
        attempt();
        // Waits until the attempt has reached the row's stage. That means a lease was requested, a
        // config was written, or at least one gateway ping was sent.
        QVERIFY(waitUntil([&] {
            return stage == "lease" ? !rig.backend->leaseRequests.isEmpty()
                 : stage == "engine" ? !rig.configTexts.isEmpty()
                                     : rig.gatewayPings >= 1;
        }));

        // disconnect(false) waits for the attempt. That ended is already true right after it
        // returns shows the disconnect waited for the attempt to unwind, within 2 s.
        QVERIFY(runVoidTask(controller.disconnect(false), 2s));
        QVERIFY(ended);
        QCOMPARE(failure, std::optional<QString>(QStringLiteral("اتصال لغو شد.")));
        QVERIFY(!controller.isConnected());
        QVERIFY(!rig.engineUp);
        QVERIFY(!rig.pinned);
        QCOMPARE(rig.backend->released, rig.backend->granted);
        // 200 ms outlasts the 150 ms delays, so a late lease or bring-up would show here.
        QTest::qWait(200); // nothing comes up afterwards either
        QVERIFY(!rig.engineUp);
        QVERIFY(!controller.isConnected());
    }

    // Only an IPv4 address becomes a route: a ping target given by host name stays out of
    // AllowedIPs and the connection comes up all the same.
    void aPingTargetByNameIsNoRoute_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("routed");
        QTest::newRow("address") << "198.51.100.7" << true;
        QTest::newRow("host name") << "lobby.skyreach-arena.example" << false;
        // A value with a line break must not add lines to the config; the check on PostUp below
        // covers this.
        QTest::newRow("line break") << "198.51.100.7\nPostUp = x" << false;
        QTest::newRow("IPv6") << "2001:db8::7" << false;
    }

    void aPingTargetByNameIsNoRoute()
    {
        QFETCH(QString, address);
        QFETCH(bool, routed);
        ConnectionRig rig;
        PingTarget target;
        target.address = address;
        target.method = PingMethod::icmp;
        rig.backend->targets = {target};
        ConnectionController controller(rig.parts(), ConnectionRig::quickTiming());
        QVERIFY(runTask(controller.connect(CancelToken::make(), kGame, "de-fra", std::nullopt)));
        QVERIFY(controller.isConnected());
        const QString config = rig.configTexts.constLast();
        QCOMPARE(config.contains(QStringLiteral("198.51.100.7/32")), routed);
        // The given text followed by /32 may appear in the config only in the routed row; a host
        // name, an IPv6 address or injected text never becomes a route.
        QVERIFY(!config.contains(address + QStringLiteral("/32")) || routed);
        QVERIFY(!config.contains(QStringLiteral("PostUp")));
        runVoidTask(controller.disconnect());
    }

    // The lease is noted with the tunnel's files from its grant until its release, so a
    // run that ends without its close leaves the next start a lease to release.
    void theLeaseIsNotedWhileItIsHeld()
    {
        ConnectionRig rig;
        ConnectionController controller(rig.parts(), ConnectionRig::quickTiming());
        QVERIFY(runTask(controller.connect(CancelToken::make(), kGame, "de-fra", std::nullopt)));
        // While connected, the note holds the active lease's id; after a disconnect with a
        // successful release it is empty.
        QCOMPARE(rig.note, std::optional<QString>(controller.activeConfig()->lease.id));
        QVERIFY(runVoidTask(controller.disconnect()));
        QVERIFY(!rig.note);
    }

    // A release the backend never answered leaves the lease held there: the note stays for
    // the next start. A refusal is final and the note goes.
    void theNoteStaysUntilTheReleaseSucceeded_data()
    {
        QTest::addColumn<int>("status"); // 0: no answer
        QTest::addColumn<bool>("kept");
        QTest::newRow("no answer") << 0 << true;
        QTest::newRow("server error") << 502 << true;
        QTest::newRow("unknown lease") << 404 << false;
    }

    void theNoteStaysUntilTheReleaseSucceeded()
    {
        QFETCH(int, status);
        QFETCH(bool, kept);
        ConnectionRig rig;
        // Status 0 becomes an error with no HTTP status (no answer). Any other status becomes an
        // error carrying that status.
        rig.backend->releaseFailure = status == 0
            ? ApiError(QStringLiteral("network_unreachable"), QStringLiteral("شبکه در دسترس نیست."))
            : ApiError(QStringLiteral("internal_error"), QStringLiteral("خطا"), status);
        ConnectionController controller(rig.parts(), ConnectionRig::quickTiming());
        QVERIFY(runTask(controller.connect(CancelToken::make(), kGame, "de-fra", std::nullopt)));
        const QString leaseId = controller.activeConfig()->lease.id;
        QVERIFY(runVoidTask(controller.disconnect()));
        // With no answer or 502, the note keeps the lease id. With 404, the refusal is final and
        // the note is cleared.
        QCOMPARE(rig.note, kept ? std::optional<QString>(leaseId) : std::nullopt);
    }

    void dnsOfTheTunnel_data()
    {
        QTest::addColumn<QStringList>("allowedIps");
        QTest::addColumn<QStringList>("domains");
        QTest::addColumn<bool>("serverRuns");
        QTest::addColumn<QString>("configDns");
        QTest::addColumn<int>("tunnelDnsSet");
        QTest::addColumn<QString>("logLine");

        const QStringList names{"*.skyreach-arena.example"};
        QTest::newRow("routes everything") << QStringList{"198.51.100.0/28", " 0.0.0.0/0"} << names << true
                                           << "9.9.9.9" << 0 << QString();
        QTest::newRow("game names") << QStringList{"198.51.100.0/28"} << names << true << "127.0.0.1" << 1
                                    << QStringLiteral("نامسرور محلی روی 127.0.0.2 هم — DNS تونل همانجاست");
        // No domains: no name server runs and the config keeps 9.9.9.9.
        QTest::newRow("no names") << QStringList{"198.51.100.0/28"} << QStringList() << false << "9.9.9.9" << 0
                                  << QString();
    }

    void dnsOfTheTunnel()
    {
        QFETCH(QStringList, allowedIps);
        QFETCH(QStringList, domains);
        QFETCH(bool, serverRuns);
        QFETCH(QString, configDns);
        QFETCH(int, tunnelDnsSet);
        QFETCH(QString, logLine);

        ConnectionRig rig;
        // Lets the rig run the local name server. The netsh and ipconfig calls are answered with
        // exit code 0, so the DNS steps succeed.
        rig.nameServerAllowed = true;
        rig.programs.on("netsh", "dnsservers", CommandResult{0, {}});
        rig.programs.on("ipconfig", "flushdns", CommandResult{0, {}});
        rig.backend->shapeLease = [&](TunnelLease& lease) {
            lease.allowedIps = allowedIps;
            lease.domains = domains;
            lease.address = QStringLiteral("127.0.0.2/8"); // a listener on the tunnel address can bind here
        };
        ConnectionController controller(rig.parts(), ConnectionRig::quickTiming());
        QVERIFY(runTask(controller.connect(CancelToken::make(), kGame, "de-fra", std::nullopt)));

        QCOMPARE(controller.nameServer() != nullptr, serverRuns);
        QCOMPARE(dnsLine(rig.configTexts.constLast()), configDns);
        QCOMPARE(callsWith(rig.programs, "netsh", "address=127.0.0.2"), tunnelDnsSet);
        // The cache flush runs once in every row, whatever the routing.
        QCOMPARE(callsWith(rig.programs, "ipconfig", "/flushdns"), 1);
        if (!logLine.isEmpty())
            QVERIFY2(rig.logLines().contains(logLine), qPrintable(rig.logLines().join('\n')));
        runVoidTask(controller.disconnect());
    }

    void gatewayAnsweringAtTheFourthAttempt()
    {
        ConnectionRig rig;
        // The gateway stays silent for three pings and answers the fourth with 37 ms. The log line
        // carries both numbers.
        rig.gatewayAnswersFrom = 4;
        rig.gatewayMs = 37;
        ConnectionController controller(rig.parts(), ConnectionRig::quickTiming());
        const auto config = runTask(controller.connect(CancelToken::make(), kGame, "de-fra", std::nullopt));
        QVERIFY(config);
        QVERIFY(controller.isConnected());
        const QStringList lines = rig.logLines();
        QVERIFY2(lines.contains(QStringLiteral("دروازه جواب داد در تلاش 4 — 37 ms")), qPrintable(lines.join('\n')));
        // The connected line must come right after the gateway line, with nothing logged between
        // them.
        QCOMPARE(lines.indexOf(QStringLiteral("برقرار شد")), lines.indexOf(QStringLiteral("دروازه جواب داد در تلاش 4 — 37 ms")) + 1);
        runVoidTask(controller.disconnect());
        QCOMPARE(rig.backend->released, rig.backend->granted);
    }

    void silentGatewayLeavesNothingBehind_data()
    {
        QTest::addColumn<std::optional<QString>>("relay");
        QTest::addColumn<QString>("message");
        // The failure message depends on whether the attempt went through a relay.
        QTest::newRow("direct") << std::optional<QString>() << QStringLiteral("به سرور مقصد نشد وصل شد. یک سرور واسط انتخاب کن.");
        QTest::newRow("through a relay") << std::optional<QString>("ir-thr") << QStringLiteral("از راه سرور واسط هم به مقصد نرسیدیم.");
    }

    void silentGatewayLeavesNothingBehind()
    {
        QFETCH(std::optional<QString>, relay);
        QFETCH(QString, message);
        ConnectionRig rig;
        rig.gatewayAnswersFrom = 0;
        ConnectionController controller(rig.parts(), ConnectionRig::quickTiming());
        QElapsedTimer timer;
        timer.start();
        const auto error = runTaskExpectingThrow<TunnelError>(controller.connect(CancelToken::make(), kGame, "de-fra", relay));
        QVERIFY(error);
        // The attempt fails only after the full gateway limit of quickTiming has passed, not at
        // the first silent ping.
        QVERIFY(timer.elapsed() >= ConnectionRig::quickTiming().gatewayLimit.count());
        QCOMPARE(error->kind, TunnelFailure::setup);
        QCOMPARE(error->message, message);
        // One config write and one unpin: the failed attempt is torn down once and is not retried
        // with a new config.
        QCOMPARE(rig.configTexts.size(), 1);
        QVERIFY(!rig.engineUp);
        QVERIFY(!rig.pinned);
        QCOMPARE(rig.unpins, 1);
        QCOMPARE(rig.backend->released, rig.backend->granted);
        QVERIFY(!controller.isConnected());
        const QStringList lines = rig.logLines();
        QVERIFY(lines.contains(QStringLiteral("شکست: تونل بالا آمد ولی ترافیکی رد نکرد")));
        // The log reports the number of pings actually sent, taken from the rig's own count.
        QVERIFY(lines.contains(QStringLiteral("دروازه بعد از %1 تلاش جواب نداد").arg(rig.gatewayPings)));
    }

    void routeTrialWithTunnelWhileConnectedTouchesNothing()
    {
        ConnectionRig rig;
        ConnectionController controller(rig.parts(), ConnectionRig::quickTiming());
        QVERIFY(runTask(controller.connect(CancelToken::make(), kGame, "de-fra", std::nullopt)));
        const int leases = rig.backend->leaseRequests.size();
        const int takeDowns = rig.takeDowns;

        // A trial while connected returns a present result with no reading. It asks for no lease,
        // takes nothing down and releases nothing, so the live tunnel is untouched.
        const auto tried = runTask(controller.tryRouteWithTunnel(CancelToken::make(), kGame, "tr-ist", std::nullopt));
        QVERIFY(tried);
        QCOMPARE(*tried, std::optional<int>());
        QCOMPARE(rig.backend->leaseRequests.size(), leases);
        QCOMPARE(rig.takeDowns, takeDowns);
        QVERIFY(rig.engineUp);
        QVERIFY(controller.isConnected());
        QVERIFY(rig.backend->released.isEmpty());
        runVoidTask(controller.disconnect());
    }

    void directSharingFollowsEveryConnectButNoTrial()
    {
        ConnectionRig rig;
        bool shared = false;
        QList<ConnectionParts::ConsoleAllocator> reattached;
        ConnectionParts parts = rig.parts();
        // Sharing is toggled through shared. Each reattach records its allocator, so the test can
        // count reattaches and call the allocator later.
        parts.consoleShared = [&] { return shared; };
        parts.reattachDirect = [&](ConnectionParts::ConsoleAllocator allocate, QPointer<LocalNameServer>) {
            reattached << allocate;
        };
        ConnectionController controller(std::move(parts), ConnectionRig::quickTiming());

        QVERIFY(runTask(controller.connect(CancelToken::make(), kGame, "de-fra", std::nullopt)));
        QVERIFY(reattached.isEmpty()); // nothing shared
        shared = true;
        // Sharing is now on, yet neither a trial while connected nor one while disconnected
        // reattaches.
        QVERIFY(runTask(controller.tryRouteWithTunnel(CancelToken::make(), kGame, "tr-ist", std::nullopt)));
        QVERIFY(runVoidTask(controller.disconnect()));
        QVERIFY(runTask(controller.tryRouteWithTunnel(CancelToken::make(), kGame, "tr-ist", std::nullopt)));
        QVERIFY(reattached.isEmpty()); // route tests never reattach
        QVERIFY(runTask(controller.connect(CancelToken::make(), kGame, "de-fra", std::nullopt)));
        // Only a real connect with sharing on reattaches, exactly once. waitUntil allows the
        // reattach to happen after connect returns.
        QVERIFY(waitUntil([&] { return reattached.size() == 1; }));

        // The allocator asks on the new lease; without a lease it is refused.
        const auto allocation = runTask(reattached.first()(QStringLiteral("10.66.4.20")));
        QVERIFY(allocation);
        QCOMPARE(rig.backend->consoleRequests.last(), rig.backend->granted.last() + QStringLiteral(" 10.66.4.20"));
        QVERIFY(runVoidTask(controller.disconnect()));
        // After the disconnect, the same allocator is refused with validation_failed and an error
        // that carries no HTTP status.
        const auto refused = runTaskExpectingThrow<ApiError>(reattached.first()(std::nullopt));
        QVERIFY(refused);
        QCOMPARE(refused->code, QStringLiteral("validation_failed"));
        QCOMPARE(refused->message, QStringLiteral("اتصالی برقرار نیست."));
        QCOMPARE(refused->status, std::optional<int>());
    }

    void tenRoutesSixAtATimeWithOneNodesLeasesInTurn()
    {
        ConnectionRig rig;
        rig.backend->leaseDelay = 20ms;
        rig.probeDelay = 60ms;
        ConnectionController controller(rig.parts(), ConnectionRig::quickTiming());
        QList<ProbeRoute> routes;
        // Two nodes, each tried directly and through four relays: 2 × (1 + 4) = 10 routes.
        for (const QString& node : {"de-fra", "tr-ist"}) {
            routes.append(ProbeRoute{node, std::nullopt});
            for (const QString& relay : {"ir-thr", "ir-mhd", "ir-isf", "ir-tbz"})
                routes.append(ProbeRoute{node, relay});
        }
        QCOMPARE(routes.size(), 10);

        QList<int> started;
        QHash<int, std::optional<int>> results;
        int running = 0;
        int mostRunning = 0;
        QVERIFY(runVoidTask(controller.tryRoutesWithProbe(
            CancelToken::make(), kGame, routes,
            [&](int i) {
                started.append(i);
                // running goes up on each start and down on each result, so mostRunning records
                // the peak number of trials at once, which must be exactly six.
                mostRunning = std::max(mostRunning, ++running);
            },
            [&](int i, std::optional<int> ms) {
                --running;
                results.insert(i, ms);
            })));

        QCOMPARE(mostRunning, 6);
        QVERIFY(rig.mostProbesAtOnce <= 6);
        // Five routes of each node were tried side by side, yet their leases went one by one.
        QCOMPARE(rig.backend->mostInFlightForOneNode, 1);
        QCOMPARE(started.size(), 10);
        QCOMPARE(QSet<int>(started.cbegin(), started.cend()).size(), 10);
        QCOMPARE(results.size(), 10);
        for (const auto& ms : results)
            QCOMPARE(ms, std::optional<int>(40));
        // Each of the ten routes had its own lease, and every one was released. Sets compare the
        // lists without regard to order.
        QCOMPARE(rig.backend->granted.size(), 10);
        QCOMPARE(QSet<QString>(rig.backend->released.cbegin(), rig.backend->released.cend()),
                 QSet<QString>(rig.backend->granted.cbegin(), rig.backend->granted.cend()));
        // Each trial lease was noted while held, like a connection's.
        QCOMPARE(QSet<QString>(rig.everNoted.cbegin(), rig.everNoted.cend()),
                 QSet<QString>(rig.backend->granted.cbegin(), rig.backend->granted.cend()));
        // Every note was cleared once its lease was released.
        QVERIFY(rig.notes.isEmpty());
        // One connection id for the whole trial.
        QSet<QString> ids;
        for (const LeaseRequest& request : rig.backend->leaseRequests)
            ids.insert(request.connectionId);
        // All lease requests in one trial carry the same connection id.
        QCOMPARE(ids.size(), 1);
        const QStringList lines = rig.logLines();
        QVERIFY(lines.contains(QStringLiteral("=== امتحانِ همزمانِ 10 راه برای skyreach-arena ===")));
        QVERIFY(lines.contains(QStringLiteral("tr-ist از راه ir-tbz — 40 ms")));
        // The trial's closing line is the last thing logged, so nothing runs on after it.
        QCOMPARE(lines.constLast(), QStringLiteral("امتحانِ همزمان تمام شد"));
    }

    void refusedRenewalDropsTheTunnelWithoutRelease()
    {
        ConnectionRig rig;
        // A renewal period of 30 s becomes 30 ms under quickTiming.
        rig.backend->shapeLease = [](TunnelLease& lease) { lease.renewAfterSeconds = 30; }; // 30 ms here
        // The first renewal is refused with session_revoked and status 401. That ends the tunnel
        // and signs the user out through the callback.
        rig.backend->renewals.append(ApiError(QStringLiteral("session_revoked"), QStringLiteral("نشست تو باطل شده است."), 401));
        QStringList revoked;
        ConnectionController controller(rig.parts(), ConnectionRig::quickTiming(),
                                        [&](const QString& message) { revoked.append(message); });
        QVERIFY(runTask(controller.connect(CancelToken::make(), kGame, "de-fra", std::nullopt)));

        QVERIFY(waitUntil([&] { return !revoked.isEmpty(); }, 2s));
        QCOMPARE(revoked, QStringList{QStringLiteral("نشست تو باطل شده است.")});
        QVERIFY(!controller.isConnected());
        QVERIFY(!rig.engineUp);
        // No release is sent and the pin stays; both are left to the disconnect that follows the
        // logout.
        QVERIFY(rig.backend->released.isEmpty());
        QVERIFY(rig.pinned); // left to the logout's disconnect
        QCOMPARE(rig.backend->renewed.size(), 1);
        // 100 ms is about three renewal periods; the count must still be one.
        QTest::qWait(100); // no more renewals once refused
        QCOMPARE(rig.backend->renewed.size(), 1);
    }

    // Only an answer that says the session is over signs the user out. A server error is
    // tried again at the next tick; a lease the backend no longer knows (or any other
    // refusal) ends the connection with a notice and keeps the login.
    // The engine's host dies while connected: the next status cycle finds the tunnel gone
    // and ends the connection as a failure, releasing the lease, instead of measuring on
    // outside the tunnel.
    void aDeadEngineEndsTheConnectionWithinOnePoll()
    {
        ConnectionRig rig;
        // Turned off so a dead engine ends the connection instead of rebuilding it.
        rig.reconnect = false; // rebuilding it has its own test
        ConnectionTiming timing = ConnectionRig::quickTiming();
        // With a 100 ms status period, the 250 ms wait below allows a little over two cycles for
        // the loss to be found.
        timing.statusPeriod = 100ms;
        ConnectionController controller(rig.parts(), timing);
        QStringList lost;
        int readings = 0;
        controller.setOnLost([&](const QString& message) { lost.append(message); });
        controller.setOnGatewayReading([&](const PingReading&) { ++readings; });
        QVERIFY(runTask(controller.connect(CancelToken::make(), kGame, "de-fra", std::nullopt)));
        const QString leaseId = controller.activeConfig()->lease.id;
        // Waits for a first reading so the status poll is known to be running before the engine
        // dies.
        QVERIFY(waitUntil([&] { return readings >= 1; }));

        rig.engineKilled = true;
        QVERIFY(waitUntil([&] { return !lost.isEmpty(); }, 250ms));
        QCOMPARE(lost, QStringList{QStringLiteral("تونل از کار افتاد و اتصال قطع شد. دوباره وصل شو.")});
        QVERIFY(!controller.isConnected());
        QVERIFY(waitUntil([&] { return rig.backend->released == QStringList{leaseId}; }));
        QVERIFY(!rig.pinned);
        QVERIFY(rig.logLines().contains(QStringLiteral("تونل از کار افتاد — اتصال برچیده شد")));
        const int after = readings;
        QTest::qWait(250);
        // No reading arrives after the loss, so nothing is measured outside the tunnel.
        QCOMPARE(readings, after); // no more measuring outside the tunnel
    }

    void renewalAnswers_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("keepsConnection");
        QTest::addColumn<bool>("logsOut");
        QTest::addColumn<QString>("notice");

        // 500 and 503 keep the connection. Both 401 codes sign out with no notice. 404 ends it
        // with its own notice, and 403 ends it with the server's message given at setup as the
        // notice.
        QTest::newRow("server error") << "internal_error" << 500 << true << false << QString();
        QTest::newRow("unavailable") << "node_unavailable" << 503 << true << false << QString();
        QTest::newRow("unauthorized") << "unauthorized" << 401 << false << true << QString();
        QTest::newRow("session revoked") << "session_revoked" << 401 << false << true << QString();
        QTest::newRow("lease unknown") << "not_found" << 404 << false << false
                                       << QStringLiteral("اجارهی تونل روی سرور تمام شده بود و اتصال قطع شد. دوباره وصل شو.");
        QTest::newRow("subscription over") << "subscription_expired" << 403 << false << false
                                           << QStringLiteral("پیام سرور");
    }

    void renewalAnswers()
    {
        QFETCH(QString, code);
        QFETCH(int, status);
        QFETCH(bool, keepsConnection);
        QFETCH(bool, logsOut);
        QFETCH(QString, notice);

        ConnectionRig rig;
        rig.backend->shapeLease = [](TunnelLease& lease) { lease.renewAfterSeconds = 30; }; // 30 ms here
        rig.backend->renewals.append(ApiError(code, QStringLiteral("پیام سرور"), status));
        QStringList revoked;
        QStringList lost;
        ConnectionController controller(rig.parts(), ConnectionRig::quickTiming(),
                                        [&](const QString& message) { revoked.append(message); });
        controller.setOnLost([&](const QString& message) { lost.append(message); });
        QVERIFY(runTask(controller.connect(CancelToken::make(), kGame, "de-fra", std::nullopt)));
        const QString leaseId = controller.activeConfig()->lease.id;

        // Waits for a second renewal (the retry went through), a sign-out or a loss. The extra 50
        // ms lets a teardown finish.
        QVERIFY(waitUntil([&] { return rig.backend->renewed.size() >= 2 || !revoked.isEmpty() || !lost.isEmpty(); }, 2s));
        QTest::qWait(50);
        QCOMPARE(controller.isConnected(), keepsConnection);
        QCOMPARE(rig.engineUp, keepsConnection);
        QCOMPARE(!revoked.isEmpty(), logsOut);
        if (notice.isEmpty()) {
            QVERIFY(lost.isEmpty());
        } else {
            QCOMPARE(lost, QStringList{notice});
            // Only the rows that end with a notice release the lease and unpin.
            QVERIFY(waitUntil([&] { return rig.backend->released == QStringList{leaseId}; }));
            QVERIFY(!rig.pinned);
        }
        runVoidTask(controller.disconnect());
    }

    void unreachableRenewalsKeepTheConnection()
    {
        ConnectionRig rig;
        rig.backend->shapeLease = [](TunnelLease& lease) { lease.renewAfterSeconds = 30; };
        const ApiError unreachable(QStringLiteral("network_unreachable"), QStringLiteral("به سرور وصل نشدیم. اینترنتت را بررسی کن."));
        // Three unreachable answers in a row, then renewals succeed.
        rig.backend->renewals = {unreachable, unreachable, unreachable};
        bool revoked = false;
        ConnectionController controller(rig.parts(), ConnectionRig::quickTiming(),
                                        [&](const QString&) { revoked = true; });
        QVERIFY(runTask(controller.connect(CancelToken::make(), kGame, "de-fra", std::nullopt)));

        // Four renewals means the one after the three failures was sent too, and the connection
        // stayed up throughout.
        QVERIFY(waitUntil([&] { return rig.backend->renewed.size() >= 4; }, 2s));
        QVERIFY(controller.isConnected());
        QVERIFY(rig.engineUp);
        QVERIFY(!revoked);
        QVERIFY(rig.backend->released.isEmpty());
        const QString leaseId = controller.activeConfig()->lease.id;
        // Every renewal was for the same lease, so no new lease was requested in between.
        QCOMPARE(QSet<QString>(rig.backend->renewed.cbegin(), rig.backend->renewed.cend()), QSet<QString>{leaseId});
        runVoidTask(controller.disconnect());
        // The lease is released only by the disconnect, exactly once.
        QCOMPARE(rig.backend->released, QStringList{leaseId});
    }
};

// GUI-less main; the moc include is needed because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(ConnectionControllerTest)
#include "connection_controller_test.moc"
