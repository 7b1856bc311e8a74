// What direct sharing does around the running session: the reattachment after a reconnect,
// the 30-second watch, and the name-server listener on 10.66.0.1 with its one-time step.
#include "api/api_error.h"
#include "sharing/direct_reattach.h"
#include "sharing/powershell_direct_sharing.h"
#include "sharing/sharing_error.h"
#include "support/coro_test.h"
#include "support/direct_rig.h"
#include "support/fake_runner.h"
#include "support/scripted_sharing.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

Q_DECLARE_METATYPE(std::optional<velmora::RoutedProblem>)

using namespace velmora;
using namespace std::chrono_literals;

namespace {
const QString kAdapter = QStringLiteral("Ethernet 2");
// The fake runner matches these escaped snippets inside the script text to tell the health check,
// the set-up and the teardown apart; escaping matters because `$` and `(` are regex
// metacharacters.
const QString kHealth = QRegularExpression::escape("'needs-enable'; return");
const QString kSetUp = QRegularExpression::escape("$ours = $false");
const QString kTearDown = QRegularExpression::escape("$indexes = @(");
// The set-up's success reply; its fields equal the snapshot in `session()`, so a successful set-up
// leaves the stored snapshot unchanged.
const QString kOkLine = QStringLiteral(R"({"Fwd":"Disabled","Mtu":1500,"Dhcp":"Enabled","Ok":true})");
// Every connection-log line the tests expect begins with this prefix.
const QString kPrefix = QStringLiteral("اشتراک مستقیم — ");

// Builds an allocation with prefix length 16 whose gateway and DNS are the same address.
ConsoleAllocation allocation(const QString& address)
{
    return ConsoleAllocation{address, 16, QStringLiteral("10.66.0.1"), QStringLiteral("10.66.0.1")};
}

// The running session every Rig starts with: the start address equals the allocation's address and
// there is no problem, so a plain successful reattach compares equal to it.
DirectSession session()
{
    return DirectSession{QStringLiteral("10.66.4.20"), kAdapter, allocation(QStringLiteral("10.66.4.20")),
                         InterfaceSnapshot{QStringLiteral("Disabled"), 1500, QStringLiteral("Enabled")}, std::nullopt};
}

// The backend's side of a reattach: scripted answers, one per request, the last repeated.
struct Backend
{
    // Read as `value(index, last())`, so once the requests outnumber the list the last answer
    // repeats; `{nullopt}` alone makes every request unreachable.
    QList<std::optional<QString>> answers; // an address, or none for "network_unreachable"
    std::optional<ApiError> refusal;       // raised instead, when set
    // One entry per request: the preferred address passed in, or "-" when none was given.
    QStringList asked;
    // Runs inside the request before the refusal or answer, so a test can change shared state
    // while the request is still in flight.
    std::function<void()> whileAsking;

    // The returned coroutine captures `this`, so the Backend must outlive every task built from
    // it.
    SharingInputs::AllocationRequest request()
    {
        return [this](std::optional<QString> preferred) -> QCoro::Task<ConsoleAllocation> {
            // Recording first makes `asked.size() - 1` the index of this request's answer: the
            // third request reads `answers[2]`.
            asked << preferred.value_or(QStringLiteral("-"));
            if (whileAsking)
                whileAsking();
            if (refusal)
                throw *refusal;
            // An empty answer becomes the "network_unreachable" error, which the reattach retries,
            // unlike `refusal`.
            const std::optional<QString> answer = answers.value(asked.size() - 1, answers.last());
            if (!answer)
                throw ApiError(QStringLiteral("network_unreachable"), QStringLiteral("به سرور وصل نشدیم. اینترنتت را بررسی کن."));
            co_return allocation(*answer);
        };
    }
};

struct Rig
{
    // The health check and the set-up answer from their queues, and fall back to success once the
    // queues are empty. The teardown always succeeds. A current direct session is set so that the
    // reattach has something to work on.
    Rig()
    {
        fake.on("powershell", kHealth, [this](const CommandRequest&) { return CommandResult{0, next(health, "ok")}; });
        fake.on("powershell", kSetUp, [this](const CommandRequest&) { return CommandResult{0, next(setUp, kOkLine)}; });
        fake.on("powershell", kTearDown, CommandResult{0, "ok"});
        direct.values.setCurrentDirect(session());
    }

    // Pops the next scripted reply, or returns `otherwise` when the queue is exhausted.
    static QString next(QStringList& queue, const QString& otherwise)
    {
        return queue.isEmpty() ? otherwise : queue.takeFirst();
    }

    // A fresh component on each call, all sharing the rig's fake runner and services, so calls and
    // log lines from every component collect in one place.
    std::shared_ptr<PowerShellDirectSharing> component()
    {
        return std::make_shared<PowerShellDirectSharing>(fake.runner(), direct.services().connectionLog, direct.services(),
                                                         QStringLiteral("C:\\velmora.exe"));
    }

    bool reattach(std::shared_ptr<ConsoleNameServer> with)
    {
        // The 100 ms is the wait between requests that the first test times: three requests mean
        // two waits.
        return test::runVoidTask(reattachDirect(component(), direct.services(), backend.request(), std::move(with), 100ms));
    }

    test::DirectRig direct;
    test::FakeRunner fake;
    Backend backend;
    // A scripted name server: tests fill `unreachable` and `listening` and read back `calls` and
    // `reopened`.
    std::shared_ptr<test::ScriptedNameServer> server = std::make_shared<test::ScriptedNameServer>();
    // Each entry is consumed by one health-check call, in order.
    QStringList health; // the next answers of the health check, then "ok"
    QStringList setUp;  // the next answers of the set-up, then success
};
}

class DirectReattachTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // With every answer unreachable, the same address is asked for three times. The session is
    // then marked `attach` with exactly one change notice, no script runs, and the error text is
    // logged.
    void unreachableBackendIsAskedThreeTimesThenAttachIsTheProblem()
    {
        Rig rig;
        rig.backend.answers = {std::nullopt};
        QElapsedTimer clock;
        clock.start();
        QVERIFY(rig.reattach(rig.server));
        // Two waits of 100 ms make 200 ms; 5 % early on each gives 190, so 180 leaves a margin.
        QVERIFY(clock.elapsed() >= 180); // two waits (coarse timers may fire 5 % early)
        QCOMPARE(rig.backend.asked, QStringList(3, QStringLiteral("10.66.4.20")));
        DirectSession expected = session();
        expected.problem = RoutedProblem::attach;
        QCOMPARE(rig.direct.values.currentDirect(), std::optional(expected));
        QCOMPARE(rig.direct.values.directChanged(), 1);
        // No health check or set-up runs when the backend never answered.
        QVERIFY(rig.fake.calls().isEmpty()); // the adapter is left as it is
        QCOMPARE(rig.direct.connectionLog.last(),
                 kPrefix + QStringLiteral("بعد از وصلِ دوباره برنگشت: ApiError(network_unreachable): به سرور وصل نشدیم. اینترنتت را بررسی کن."));
    }

    void answerAfterTwoUnreachableOnesAttaches()
    {
        Rig rig;
        // The third answer grants the address, so the retries stop there and the session ends up
        // equal to the starting one.
        rig.backend.answers = {std::nullopt, std::nullopt, QStringLiteral("10.66.4.20")};
        QVERIFY(rig.reattach(rig.server));
        QCOMPARE(rig.backend.asked.size(), 3);
        QCOMPARE(rig.direct.values.currentDirect(), std::optional(session()));
        QCOMPARE(rig.direct.connectionLog.last(), kPrefix + QStringLiteral("بعد از وصلِ دوباره سرِ جایش است"));
        QCOMPARE(rig.direct.values.directChanged(), 1);
    }

    void otherRefusalsAreNotAskedAgain()
    {
        Rig rig;
        // Any refusal other than "network_unreachable" ends the reattach after one request.
        rig.backend.refusal = ApiError(QStringLiteral("conflict"), QStringLiteral("این نشانی گرفته شده است."), 409);
        QVERIFY(rig.reattach(rig.server));
        QCOMPARE(rig.backend.asked.size(), 1);
        QCOMPARE(rig.direct.values.currentDirect()->problem, std::optional(RoutedProblem::attach));
    }

    void newAddressIsStoredForTheNextStart()
    {
        Rig rig;
        // The state file starts with the old address and `active`, so the test can show that only
        // the address is rewritten.
        rig.direct.file.update(QJsonObject{{"address", "10.66.4.20"}, {"active", true}});
        rig.backend.answers = {QStringLiteral("10.66.9.9")};
        QVERIFY(rig.reattach(rig.server));
        const auto now = rig.direct.values.currentDirect();
        QVERIFY(now);
        QCOMPARE(now->allocation.address, QStringLiteral("10.66.9.9"));
        // `startAddress` keeps the old value while `allocation.address` moves to the new one.
        QCOMPARE(now->startAddress, QStringLiteral("10.66.4.20")); // the screen sees the change
        QCOMPARE(now->snapshot, session().snapshot);
        QCOMPARE(now->problem, std::optional<RoutedProblem>());
        QCOMPARE(rig.direct.file.load().value("address").toString(), QStringLiteral("10.66.9.9"));
        QCOMPARE(rig.direct.file.load().value("active").toBool(), true);
        QCOMPARE(rig.direct.connectionLog.last(), kPrefix + QStringLiteral("نشانیِ کنسول عوض شد: 10.66.9.9"));
    }

    void adapterWithoutItsAddressIsSetUpAgain()
    {
        Rig rig;
        // The health check reports "needs-enable" once, which triggers a set-up; the two scripts
        // are the check and the set-up for the session's address.
        rig.health << "needs-enable";
        rig.backend.answers = {QStringLiteral("10.66.4.20")};
        QVERIFY(rig.reattach(rig.server));
        QCOMPARE(rig.fake.scripts().size(), 2);
        QVERIFY(rig.fake.scripts().last().contains("-RemoteIPAddress '10.66.4.20'"));
        QCOMPARE(rig.direct.values.currentDirect()->problem, std::optional<RoutedProblem>());
    }

    void failedSetUpMarksAttach()
    {
        Rig rig;
        rig.health << "needs-enable";
        // The set-up's error text reaches the log line unchanged.
        rig.setUp << "کابلِ کنسول وصل نیست (adapter-down)";
        rig.backend.answers = {QStringLiteral("10.66.4.20")};
        QVERIFY(rig.reattach(rig.server));
        QCOMPARE(rig.direct.values.currentDirect()->problem, std::optional(RoutedProblem::attach));
        QCOMPARE(rig.direct.connectionLog.last(), kPrefix + QStringLiteral("بعد از وصلِ دوباره برنگشت: کابلِ کنسول وصل نیست (adapter-down)"));
    }

    void listenerProblemsAreDns_data()
    {
        QTest::addColumn<bool>("withServer");
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<std::optional<RoutedProblem>>("problem");

        // Only a server that exists and answers on the gateway address clears the problem; silence
        // or no server gives `dns`.
        QTest::newRow("listener answers") << true << true << std::optional<RoutedProblem>();
        QTest::newRow("listener silent") << true << false << std::optional(RoutedProblem::dns);
        QTest::newRow("no name server") << false << true << std::optional(RoutedProblem::dns);
    }

    void listenerProblemsAreDns()
    {
        QFETCH(bool, withServer);
        QFETCH(bool, reachable);
        QFETCH(std::optional<RoutedProblem>, problem);
        Rig rig;
        if (!reachable)
            rig.server->unreachable << QStringLiteral("10.66.0.1");
        // The session starts marked `attach`, so the first row shows that a later success clears
        // an old problem rather than only never setting one.
        rig.direct.values.setCurrentDirect(DirectSession{session().startAddress, kAdapter, session().allocation,
                                                         session().snapshot, RoutedProblem::attach});
        rig.backend.answers = {QStringLiteral("10.66.4.20")};
        // In the last row a null server is passed, which counts as a DNS problem.
        QVERIFY(rig.reattach(withServer ? rig.server : nullptr));
        QCOMPARE(rig.direct.values.currentDirect()->problem, problem); // a later success clears the problem
    }

    void stopDuringTheRequestWins_data()
    {
        QTest::addColumn<bool>("granted");
        QTest::newRow("granted") << true;
        QTest::newRow("refused") << false;
    }

    void stopDuringTheRequestWins()
    {
        QFETCH(bool, granted);
        Rig rig;
        // In the refused row the refusal is thrown before any answer is read, so the empty answer
        // is never used.
        rig.backend.answers = {granted ? std::optional(QStringLiteral("10.66.9.9")) : std::nullopt};
        if (!granted)
            rig.backend.refusal = ApiError(QStringLiteral("not_found"), QStringLiteral("اجاره پیدا نشد."), 404);
        // Taking the session mid-request must win: neither a grant nor a refusal may write the
        // session back, notify, or store an address in the file.
        rig.backend.whileAsking = [&] { rig.direct.values.takeCurrentDirect(); };
        QVERIFY(rig.reattach(rig.server));
        QVERIFY(!rig.direct.values.currentDirect());
        QCOMPARE(rig.direct.values.directChanged(), 0);
        QVERIFY(!rig.direct.file.load().contains("address"));
    }

    void withoutSessionNothingHappens()
    {
        Rig rig;
        // With no current session the reattach returns before asking the backend at all.
        rig.direct.values.takeCurrentDirect();
        rig.backend.answers = {QStringLiteral("10.66.4.20")};
        QVERIFY(rig.reattach(rig.server));
        QVERIFY(rig.backend.asked.isEmpty());
    }

    void watchSetsUpAgainWhenTheAddressWent()
    {
        Rig rig;
        rig.health << "needs-enable";
        // The watch runs on the rig's component, so its scripts land in the same fake runner.
        rig.direct.watch.start(rig.component());
        // One tick is driven by hand, so the test needs no timer wait.
        QVERIFY(test::runVoidTask(rig.direct.watch.tick()));
        QCOMPARE(rig.fake.scripts().size(), 2);
        QVERIFY(rig.fake.scripts().last().contains("-RemoteIPAddress '10.66.4.20'"));
        QVERIFY(rig.direct.connectionLog.contains(kPrefix + QStringLiteral("نشانی از روی Ethernet 2 رفته بود؛ دوباره")));
        // The re-set-up keeps the snapshot taken at the first set-up rather than the adapter's
        // present settings.
        QCOMPARE(rig.direct.values.currentDirect(), std::optional(session())); // the first snapshot stays

        // A healthy adapter is left alone; a failing set-up waits for the next tick.
        rig.fake.clearCalls();
        QVERIFY(test::runVoidTask(rig.direct.watch.tick()));
        // Only the health check ran on the healthy tick.
        QCOMPARE(rig.fake.scripts().size(), 1);
        rig.health << "needs-enable";
        rig.setUp << "تونل بالا نیست (tunnel-down)";
        QVERIFY(test::runVoidTask(rig.direct.watch.tick()));
        // A failed set-up leaves the watch running and not mid-check, ready for the next tick.
        QVERIFY(rig.direct.watch.running());
        QVERIFY(!rig.direct.watch.checking());
    }

    void watchNeverRunsTwoChecksAtOnce()
    {
        test::DirectRig direct;
        test::FakeRunner fake;
        // The health check is held back 300 ms so the first tick is still checking when the second
        // one starts.
        fake.on("powershell", kHealth, CommandResult{0, "ok"}).after(300ms);
        direct.values.setCurrentDirect(session());
        direct.watch.start(std::make_shared<PowerShellDirectSharing>(fake.runner(), direct.services().connectionLog,
                                                                     direct.services(), QStringLiteral("C:\\velmora.exe")));
        bool first = false;
        bool second = false;
        auto run = [](DirectWatch& watch, bool& done) -> QCoro::Task<> {
            co_await watch.tick();
            done = true;
        };
        auto a = run(direct.watch, first);
        QVERIFY(direct.watch.checking());
        auto b = run(direct.watch, second);
        // The second tick returns at once because a check is already running.
        QVERIFY(second); // gave way at once
        QVERIFY(test::waitUntil([&] { return first; }));
        // Only the first tick's health check ran.
        QCOMPARE(fake.scripts().size(), 1);
        QVERIFY(!direct.watch.checking());
    }

    void watchRunsOnItsTimerAndStopsWithTheSession()
    {
        // The argument sets the watch interval; 50 ms makes two timed checks come quickly.
        test::DirectRig direct(50ms);
        test::FakeRunner fake;
        fake.on("powershell", kHealth, CommandResult{0, "ok"});
        direct.values.setCurrentDirect(session());
        direct.watch.start(std::make_shared<PowerShellDirectSharing>(fake.runner(), direct.services().connectionLog,
                                                                     direct.services(), QStringLiteral("C:\\velmora.exe")));
        QVERIFY(test::waitUntil([&] { return fake.calls().size() >= 2; }));
        // Taking the session away is all it takes to stop the watch.
        direct.values.takeCurrentDirect();
        QVERIFY(test::waitUntil([&] { return !direct.watch.running(); }));
        const auto calls = fake.calls().size();
        // 150 ms covers three intervals, so any further timed check would have shown up in the
        // call count.
        QTest::qWait(150);
        QCOMPARE(fake.calls().size(), calls);
    }

    void startingTheWatchThroughTheComponent()
    {
        Rig rig;
        auto direct = rig.component();
        // The component's start and stop act on the rig's watch, which is shared through the
        // services.
        direct->startDirectWatch();
        QVERIFY(rig.direct.watch.running());
        direct->stopDirectWatch();
        QVERIFY(!rig.direct.watch.running());
    }

    void listenerOn10660_1AndItsOneTimeStep()
    {
        Rig rig;
        // Two journal routes from the previous session; `reopened` and the first log line then
        // count 2.
        rig.direct.journal.record({QStringLiteral("34.1.2.3"), QStringLiteral("34.1.2.4")});
        // The server already listens elsewhere, so the first call begins by dropping that
        // listener.
        rig.server->listening = {QStringLiteral("192.168.137.1")};
        auto direct = rig.component();
        QCOMPARE(test::runTask(direct->ensureDirectListener(rig.server)), std::optional(true));
        // The prewarm runs after `ensureDirectListener` has returned, so the test waits for it.
        QVERIFY(test::waitUntil([&] { return rig.server->calls.contains("prewarm"); }));
        // This is the required order: drop, listen on the gateway, self-test, then the one-time
        // reopen and prewarm.
        QCOMPARE(rig.server->calls, (QStringList{"drop", "addListener 10.66.0.1", "selfTest 10.66.0.1", "reopen", "prewarm"}));
        QCOMPARE(rig.server->reopened.size(), 2);
        QCOMPARE(rig.direct.connectionLog, (QStringList{kPrefix + QStringLiteral("2 مسیرِ نشستِ قبل برگشت"),
                                                        kPrefix + QStringLiteral("پیشگرمِ PSN: 3 مسیر")}));

        // Once per server: the same server again only listens; another one gets the step.
        rig.server->calls.clear();
        QCOMPARE(test::runTask(direct->ensureDirectListener(rig.server)), std::optional(true));
        // A pause of 50 ms gives a background step time to appear before the test asserts that
        // none ran.
        QTest::qWait(50);
        QCOMPARE(rig.server->calls, (QStringList{"addListener 10.66.0.1", "selfTest 10.66.0.1"}));
        auto other = std::make_shared<test::ScriptedNameServer>();
        QCOMPARE(test::runTask(direct->ensureDirectListener(other)), std::optional(true));
        QVERIFY(test::waitUntil([&] { return other->calls.contains("prewarm"); }));
    }

    void silentListenerIsReportedInTheConnectionLog()
    {
        Rig rig;
        rig.server->unreachable << QStringLiteral("10.66.0.1");
        // A component without a sink still writes this line.
        auto direct = std::make_shared<PowerShellDirectSharing>(rig.fake.runner(), SharingLogSink(), rig.direct.services(),
                                                                QStringLiteral("C:\\velmora.exe"));
        // A silent listener yields `false`, and no prewarm follows.
        QCOMPARE(test::runTask(direct->ensureDirectListener(rig.server)), std::optional(false));
        // The line comes through the services' log even though the component was built with an
        // empty sink.
        QCOMPARE(rig.direct.connectionLog, QStringList{kPrefix + QStringLiteral("نامسرور روی 10.66.0.1 جواب نداد")});
        QVERIFY(!rig.server->calls.contains("prewarm"));
    }
};

QTEST_GUILESS_MAIN(DirectReattachTest)
#include "direct_reattach_test.moc"
