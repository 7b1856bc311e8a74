// The console sharing controller against scripted components: which method runs, how it
// falls back to the plain method, the console's DNS listener, the refresh rules and what
// is adopted after a restart.
#include "api/api_error.h"
#include "app/window_activity.h"
#include "sharing/console_detector.h"
#include "sharing/console_route_journal.h"
#include "sharing/console_sharing.h"
#include "sharing/sharing_state_file.h"
#include "sharing/sharing_values.h"
#include "support/coro_test.h"
#include "support/scripted_sharing.h"

#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

const ShareableAdapter kWifi{QStringLiteral("Wi-Fi"), QStringLiteral("Intel Wireless"), true};
const ShareableAdapter kEthernet{QStringLiteral("Ethernet 2"), QStringLiteral("Realtek PCIe"), true};

// An address with prefix length 16, plus the gateway and DNS address, which are the same here.
ConsoleAllocation sampleAllocation()
{
    return ConsoleAllocation{QStringLiteral("10.66.4.20"), 16, QStringLiteral("10.66.0.1"), QStringLiteral("10.66.0.1")};
}

// One controller over scripted components, with its own values, file and journal.
struct Rig
{
    // dir is declared first, so it exists before the file and journal paths are built from it. The
    // detector's lister reports no consoles.
    Rig()
        : file(dir.filePath(QStringLiteral("console_direct.json")))
        , journal(dir.filePath(QStringLiteral("console_routes.json")))
        , detector([](QString) -> QCoro::Task<QList<DetectedConsole>> { co_return QList<DetectedConsole>(); }, values,
                   activity)
    {
        // The Wi-Fi adapter is listed first. The tests expect sharing to start on it when no
        // adapter is chosen.
        script.adapters = {kWifi, kEthernet};
        ConsoleSharing::Options options;
        // An hour-long period keeps timed refreshes from running during a test, so every refresh
        // counts are driven by hand.
        options.autoRefreshPeriod = 3600s; // driven by hand here
        sharing = std::make_unique<ConsoleSharing>(
            script.components(), [this](const QString& line) { log << line; }, file, journal, detector, values,
            activity, options);
    }

    SharingInputs inputs(bool withServer = true)
    {
        SharingInputs in;
        in.connected = true;
        in.upstreamDns = QStringLiteral("9.9.9.9");
        if (withServer)
            in.nameServer = server;
        // Records each requested address, or "-" when none is preferred. It throws allocationError
        // when one is set; otherwise it returns the sample allocation.
        in.requestConsoleAllocation = [this](std::optional<QString> preferred) -> QCoro::Task<ConsoleAllocation> {
            requested << preferred.value_or(QStringLiteral("-"));
            if (allocationError)
                throw *allocationError;
            co_return sampleAllocation();
        };
        // Counts releases so tests can check that an allocation is given back once.
        in.releaseConsoleAllocation = [this]() -> QCoro::Task<> {
            ++released;
            co_return;
        };
        return in;
    }

    // Opens the screen with the inputs and waits for its first refresh.
    void open()
    {
        sharing->setInputs(inputs());
        sharing->open();
        // Waits for the refresh that open starts, so the adapters and the stored preferences are
        // loaded before the test goes on.
        QVERIFY(test::waitUntil([&] { return !sharing->refreshing(); }));
    }

    void toggle() { QVERIFY(test::runVoidTask(sharing->toggle())); }

    QTemporaryDir dir;
    SharingValues values{nullptr};
    WindowActivity activity{nullptr};
    SharingStateFile file;
    ConsoleRouteJournal journal;
    test::SharingScript script{values};
    ConsoleDetector detector;
    std::shared_ptr<test::ScriptedNameServer> server = std::make_shared<test::ScriptedNameServer>();
    // When set, every allocation request fails with this error.
    std::optional<ApiError> allocationError;
    QStringList requested;
    int released = 0;
    QStringList log;
    std::unique_ptr<ConsoleSharing> sharing;
};

}

class ConsoleSharingTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cableStartPicksTheMethod_data()
    {
        QTest::addColumn<bool>("preferDirect");
        QTest::addColumn<bool>("preferWinNat");
        QTest::addColumn<QString>("allocationError");
        QTest::addColumn<bool>("directListens");
        QTest::addColumn<QString>("winNatError");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<bool>("plainMethod");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("dns");

        // The common ending of every fallback notice. Each row's notice is its reason, in
        // parentheses, followed by this ending.
        const QString fallbackTail = QStringLiteral(")؛ همان روشِ معمولی بهکار رفت.");
        // Rows give both preferences, an allocation error, whether the direct listener comes up, a
        // WinNAT error, the expected notice, whether the plain method ran, and the shown address
        // and DNS.
        QTest::newRow("plain method by default")
            << false << false << QString() << true << QString() << QString() << true << "192.168.137.10" << "192.168.137.1";
        // The allocation fails, so the direct method falls back to the plain one. The error's
        // message appears inside the notice.
        QTest::newRow("direct preferred without a lease")
            << true << false << QStringLiteral("اتصالی برقرار نیست.") << true << QString()
            << QStringLiteral("اشتراکِ مستقیم نشد (اتصالی برقرار نیست.") + fallbackTail << true << "192.168.137.10"
            << "192.168.137.1";
        QTest::newRow("direct whose listener fails")
            << true << false << QString() << false << QString()
            << QStringLiteral("اشتراکِ مستقیم نشد (نامسرورِ کنسول بالا نیامد") + fallbackTail << true << "192.168.137.10"
            << "192.168.137.1";
        // A successful direct start shows the allocation's address and DNS and never calls the
        // plain method.
        QTest::newRow("direct") << true << false << QString() << true << QString() << QString() << false << "10.66.4.20"
                                << "10.66.0.1";
        QTest::newRow("WinNAT refused")
            << false << true << QString() << true << QStringLiteral("NATِ دیگری روی سیستم هست: vEthernet (nat-clash)")
            << QStringLiteral("WinNAT برقرار نشد (NATِ دیگری روی سیستم هست: vEthernet (nat-clash)") + fallbackTail << true
            << "192.168.137.10" << "192.168.137.1";
        // WinNAT runs without the plain method but shows the same values the plain method would.
        QTest::newRow("WinNAT") << false << true << QString() << true << QString() << QString() << false
                                << "192.168.137.10" << "192.168.137.1";
    }

    void cableStartPicksTheMethod()
    {
        QFETCH(bool, preferDirect);
        QFETCH(bool, preferWinNat);
        QFETCH(QString, allocationError);
        QFETCH(bool, directListens);
        QFETCH(QString, winNatError);
        QFETCH(QString, notice);
        QFETCH(bool, plainMethod);
        QFETCH(QString, address);
        QFETCH(QString, dns);

        Rig rig;
        // The error's message, not its code, is what reaches the fallback notice.
        if (!allocationError.isEmpty())
            rig.allocationError = ApiError(QStringLiteral("validation_failed"), allocationError);
        rig.script.directListens = directListens;
        if (!winNatError.isEmpty())
            rig.script.winNatError = winNatError;
        rig.open();
        if (preferDirect)
            rig.sharing->setPreferDirect(true);
        if (preferWinNat)
            rig.sharing->setPreferWinNat(true);
        rig.toggle();

        // No notice at all compares equal to the empty string used by rows without a fallback.
        QCOMPARE(rig.sharing->notice().value_or(QString()), notice);
        QVERIFY(!rig.sharing->error());
        QVERIFY(!rig.sharing->busy());
        QCOMPARE(rig.script.called(QStringLiteral("startCableIcs Wi-Fi")), plainMethod);
        QVERIFY(rig.sharing->settings());
        QCOMPARE(rig.sharing->settings()->address, address);
        QCOMPARE(rig.sharing->settings()->dns, dns);
        QCOMPARE(rig.sharing->consoleDns().value_or(QString()), dns);
        QVERIFY(rig.values.currentSharing());
        // The plain method's second DNS address is the upstream DNS from the inputs.
        if (plainMethod)
            QCOMPARE(rig.sharing->settings()->dns2, QStringLiteral("9.9.9.9"));
    }

    void failedDirectIsUndoneBeforeThePlainMethod()
    {
        Rig rig;
        rig.script.directListens = false;
        rig.open();
        rig.sharing->setPreferDirect(true);
        rig.toggle();

        const QStringList& calls = rig.script.calls;
        const int setUp = calls.indexOf(QStringLiteral("direct.setUp Wi-Fi 10.66.4.20"));
        const int tearDown = calls.indexOf(QStringLiteral("direct.tearDown Wi-Fi snapshot"));
        const int plain = calls.indexOf(QStringLiteral("startCableIcs Wi-Fi"));
        // The direct set-up must be torn down before the plain method starts. indexOf gives -1 for
        // a missing call, which fails these comparisons.
        QVERIFY(setUp >= 0 && setUp < tearDown && tearDown < plain);
        // The file marks direct sharing inactive but keeps the address, so the next direct start
        // can ask for it again.
        QCOMPARE(rig.file.load().value(QStringLiteral("active")), QJsonValue(false));
        QCOMPARE(rig.file.load().value(QStringLiteral("address")), QJsonValue(QStringLiteral("10.66.4.20")));
        // The allocation is released asynchronously, so the test waits for exactly one release.
        QVERIFY(test::waitUntil([&] { return rig.released == 1; }));
        QVERIFY(!rig.values.currentDirect());
        QVERIFY(rig.log.contains(QStringLiteral("اشتراک — مستقیم نشد، روشِ معمولی: نامسرورِ کنسول بالا نیامد")));
    }

    void directAsksForItsLastAddressAndStopsCleanly()
    {
        Rig rig;
        // With a stored address, the next direct start passes it as the preferred address.
        rig.file.update({{QStringLiteral("address"), QStringLiteral("10.66.4.20")}});
        rig.open();
        rig.sharing->setPreferDirect(true);
        rig.toggle();
        QCOMPARE(rig.requested, QStringList{QStringLiteral("10.66.4.20")});
        QVERIFY(rig.values.currentDirect());
        QCOMPARE(rig.values.currentSharing()->direct, true);
        // A prefix length of 16 gives this mask.
        QCOMPARE(rig.sharing->settings()->mask, QStringLiteral("255.255.0.0"));
        QCOMPARE(rig.file.load().value(QStringLiteral("active")), QJsonValue(true));
        QCOMPARE(rig.file.load().value(QStringLiteral("adapter")), QJsonValue(QStringLiteral("Wi-Fi")));
        QVERIFY(rig.script.called(QStringLiteral("direct.startWatch")));

        rig.toggle();
        QVERIFY(!rig.values.currentDirect());
        QVERIFY(!rig.values.currentSharing());
        QVERIFY(!rig.sharing->settings());
        QVERIFY(rig.script.called(QStringLiteral("direct.tearDown Wi-Fi snapshot")));
        QCOMPARE(rig.file.load().value(QStringLiteral("active")), QJsonValue(false));
        QVERIFY(test::waitUntil([&] { return rig.released == 1; }));
    }

    // The two preferences exclude each other: setting WinNAT after direct leaves only WinNAT on.
    // Both values go to the state file.
    void winNatOnWhileDirectOnTurnsDirectOff()
    {
        Rig rig;
        rig.open();
        rig.sharing->setPreferDirect(true);
        rig.sharing->setPreferWinNat(true);
        QVERIFY(!rig.sharing->preferDirect());
        QVERIFY(rig.sharing->preferWinNat());
        QCOMPARE(rig.file.load().value(QStringLiteral("winnat")), QJsonValue(true));
        QCOMPARE(rig.file.load().value(QStringLiteral("direct")), QJsonValue(false));

        // The next screen reads the same preferences.
        Rig again;
        // Copying the file's contents into a new rig stands for a fresh screen over the same state
        // file.
        again.file.update(rig.file.load());
        again.open();
        QVERIFY(again.sharing->preferWinNat());
        QVERIFY(!again.sharing->preferDirect());
    }

    void winNatIsRecordedBeforeItsSetUp_data()
    {
        QTest::addColumn<bool>("setUpFails");
        QTest::newRow("set-up succeeds") << false;
        QTest::newRow("set-up fails") << true;
    }

    void winNatIsRecordedBeforeItsSetUp()
    {
        QFETCH(bool, setUpFails);
        Rig rig;
        if (setUpFails)
            rig.script.winNatError = QStringLiteral("adapter-down");
        QJsonObject atSetUp;
        // The hook runs at the moment of set-up, so atSetUp shows what the file held then.
        rig.script.onWinNatSetUp = [&] { atSetUp = rig.file.load(); };
        rig.open();
        rig.sharing->setPreferWinNat(true);
        rig.toggle();
        // WinNAT is marked active and its adapter recorded before set-up runs, so a crash during
        // set-up still leaves a record for cleanup.
        QCOMPARE(atSetUp.value("winnatActive"), QJsonValue(true));
        QCOMPARE(atSetUp.value("winnatAdapter"), QJsonValue("Wi-Fi"));
        const QJsonObject after = rig.file.load();
        // After a failed set-up the mark is cleared; after a successful one it stays and is stored
        // with the interface snapshot.
        QCOMPARE(after.value("winnatActive"), QJsonValue(!setUpFails));
        if (!setUpFails)
            QCOMPARE(InterfaceSnapshot::fromJson(after.value("winnatSnapshot")),
                     std::optional(InterfaceSnapshot{"Disabled", 1500, "Disabled"}));
    }

    void failingPlainMethodIsTheError()
    {
        Rig rig;
        rig.script.startError = QStringLiteral("اشتراک برقرار نشد. Access is denied.");
        rig.open();
        rig.toggle();
        QCOMPARE(rig.sharing->error(), std::optional<QString>(QStringLiteral("اشتراک برقرار نشد. Access is denied.")));
        QVERIFY(!rig.sharing->settings());
        QVERIFY(!rig.sharing->busy());
        // No console DNS address is assigned when the plain method itself fails.
        QVERIFY(!rig.script.called(QStringLiteral("assign")));
    }

    void consoleDnsCandidates_data()
    {
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QStringList>("refused");
        QTest::addColumn<bool>("firewallOpens");
        QTest::addColumn<QString>("dns");
        QTest::addColumn<QStringList>("assigned");
        QTest::addColumn<QString>("lastLine");

        // Rows give the addresses the name server reports as taken, the addresses the system
        // refuses, whether the firewall rule goes in, the resulting DNS, the assign calls made and
        // the last log line.
        QTest::newRow("first candidate") << QStringList() << QStringList() << true << "192.168.137.1"
                                         << QStringList{"assign 192.168.137.1 Wi-Fi"}
                                         << QStringLiteral("اشتراک — نامسرورِ کنسول روی 192.168.137.1");
        // The first candidate is taken by another server, so the search moves to the second
        // candidate.
        QTest::newRow("gateway address held by another server")
            << QStringList{"192.168.137.1"} << QStringList() << true << "192.168.137.2"
            << QStringList{"assign 192.168.137.1 Wi-Fi", "assign 192.168.137.2 Wi-Fi skip"}
            << QStringLiteral("اشتراک — نامسرورِ کنسول روی 192.168.137.2");
        // A firewall refusal stops the search after the first candidate, so no second address is
        // tried.
        QTest::newRow("firewall refusal ends the search")
            << QStringList() << QStringList() << false << QString() << QStringList{"assign 192.168.137.1 Wi-Fi"}
            << QStringLiteral("اشتراک — قاعدهی فایروالِ DNS کنسول ننشست");
        // Both candidates are refused, so no console DNS comes up.
        QTest::newRow("no address settles")
            << QStringList() << QStringList{"192.168.137.1", "192.168.137.2"} << true << QString()
            << QStringList{"assign 192.168.137.1 Wi-Fi", "assign 192.168.137.2 Wi-Fi skip"}
            << QStringLiteral("اشتراک — نامسرورِ کنسول بالا نیامد");
    }

    void consoleDnsCandidates()
    {
        QFETCH(QStringList, taken);
        QFETCH(QStringList, refused);
        QFETCH(bool, firewallOpens);
        QFETCH(QString, dns);
        QFETCH(QStringList, assigned);
        QFETCH(QString, lastLine);

        Rig rig;
        rig.server->taken = QSet<QString>(taken.begin(), taken.end());
        rig.script.addressesRefused = QSet<QString>(refused.begin(), refused.end());
        rig.script.firewallOpens = firewallOpens;
        rig.open();
        rig.toggle();

        QStringList assigns;
        for (const QString& call : std::as_const(rig.script.calls))
            if (call.startsWith(QStringLiteral("assign")))
                assigns << call;
        QCOMPARE(assigns, assigned);
        QCOMPARE(rig.sharing->consoleDns().value_or(QString()), dns);
        // Without a console DNS, the shown settings fall back to the first candidate's address.
        QCOMPARE(rig.sharing->settings()->dns, dns.isEmpty() ? QStringLiteral("192.168.137.1") : dns);
        QVERIFY(rig.sharing->running()); // sharing works without the console's DNS
        QVERIFY2(rig.log.contains(lastLine), qPrintable(rig.log.join('\n')));
    }

    void learnedRoutesAreReopenedOncePerServer()
    {
        Rig rig;
        // Two addresses from an earlier session are in the journal before sharing starts.
        rig.journal.record({QStringLiteral("104.16.1.1"), QStringLiteral("104.16.1.2")});
        rig.open();
        rig.toggle();
        // Prewarming runs in the background after the start, so the test waits for its call to
        // appear.
        QVERIFY(test::waitUntil([&] { return rig.server->calls.contains(QStringLiteral("prewarm")); }));
        QCOMPARE(rig.server->reopened.size(), 2);
        QVERIFY(rig.log.contains(QStringLiteral("اشتراک — مسیرهای نشستِ قبلِ کنسول: 2 مسیر از 2 نشانی")));
        QVERIFY(rig.log.contains(QStringLiteral("اشتراک — پیشگرمِ PSN: 3 مسیر باز شد")));

        // Stopping and starting again on the same name server must not prewarm a second time.
        rig.toggle(); // stop
        rig.toggle(); // start again on the same server
        // Gives any background prewarm time to run before the count is checked.
        QTest::qWait(20);
        QCOMPARE(rig.server->calls.count(QStringLiteral("prewarm")), 1);
    }

    void overlappingRefreshesGiveExactlyOneMore()
    {
        Rig rig;
        // The 40 ms probe delay keeps the first refresh running while more are asked for.
        rig.script.probeDelay = 40ms;
        rig.sharing->setInputs(rig.inputs());
        rig.sharing->open(); // the first refresh
        QVERIFY(rig.sharing->refreshing());
        // Two requests made during a refresh collapse into one pending refresh, which makes two
        // adapter listings in all.
        test::runVoidTask(rig.sharing->refresh());
        test::runVoidTask(rig.sharing->refresh());
        QVERIFY(rig.sharing->refreshPending());
        QVERIFY(test::waitUntil([&] { return !rig.sharing->refreshing(); }));
        QTest::qWait(100);
        QCOMPARE(rig.script.adapterListings, 2);
        QVERIFY(!rig.sharing->refreshPending());
    }

    void restartAdoptsPlainSharingOverALiveTunnel()
    {
        Rig rig;
        // The tunnel is shared and the plain sharing is active on Ethernet 2, as after a restart
        // of the client.
        rig.script.sharedPublic = true;
        rig.script.status = IcsStatus{QStringLiteral("Ethernet 2"), true};
        rig.open();
        QVERIFY(rig.sharing->running());
        QCOMPARE(rig.sharing->mode(), SharingMode::cable);
        // Adopted sharing shows the plain method's values with the upstream DNS and the first
        // candidate as the DNS address.
        QCOMPARE(*rig.sharing->settings(), ConsoleSettings::icsValues(QStringLiteral("9.9.9.9")).withDns(QStringLiteral("192.168.137.1")));
        QCOMPARE(rig.sharing->selected()->name, QStringLiteral("Ethernet 2"));
        QVERIFY(!rig.script.called(QStringLiteral("stopCableIcs")));
    }

    void sharingOfAnUnpluggedAdapterIsRemoved()
    {
        Rig rig;
        rig.script.sharedPublic = true;
        // Sharing exists, but its adapter is not connected, so opening the screen removes the
        // sharing.
        rig.script.status = IcsStatus{QStringLiteral("Ethernet 2"), false};
        rig.open();
        QVERIFY(rig.script.called(QStringLiteral("stopCableIcs Ethernet 2")));
        QVERIFY(!rig.sharing->running());
    }

    void noStaleCheckWhileAnOperationRuns()
    {
        Rig rig;
        rig.script.sharedPublic = true;
        rig.script.status = IcsStatus{QStringLiteral("Ethernet 2"), false};
        // While this operation object exists, opening the screen must not query the sharing status
        // or stop anything.
        const SharingOperation operation(rig.values);
        rig.open();
        QVERIFY(!rig.script.called(QStringLiteral("icsStatus")));
        QVERIFY(!rig.script.called(QStringLiteral("stopCableIcs")));
    }

    void withoutHotspotTheModeIsCable()
    {
        Rig rig;
        rig.script.hotspotState = HotspotState::unavailable;
        // A wifi mode chosen before opening gives way to cable once the refresh finds no hotspot.
        rig.sharing->selectMode(SharingMode::wifi);
        rig.open();
        QCOMPARE(rig.sharing->mode(), SharingMode::cable);
        QVERIFY(!rig.sharing->hotspotAvailable());
        QCOMPARE(rig.sharing->modeName(), QStringLiteral("cable"));
    }

    void deadPublishedSharingIsCleared()
    {
        Rig rig;
        SharingState plain;
        plain.settings = ConsoleSettings::icsValues(QStringLiteral("1.1.1.1"));
        plain.adapter = QStringLiteral("Wi-Fi");
        rig.values.setCurrentSharing(plain);
        // The published sharing no longer matches a shared tunnel, so opening the screen clears
        // it.
        rig.script.sharedPublic = false; // the tunnel went down
        rig.open();
        QVERIFY(!rig.values.currentSharing());
    }

    void hotspotStartsAndStops()
    {
        Rig rig;
        rig.open();
        rig.sharing->selectMode(SharingMode::wifi);
        rig.toggle();
        QVERIFY(rig.sharing->hotspotInfo());
        QCOMPARE(rig.sharing->consoleDns(), std::optional<QString>(QStringLiteral("192.168.137.1")));
        // In hotspot mode, the console DNS address goes on the hosted network's adapter.
        QVERIFY(rig.script.called(QStringLiteral("assign 192.168.137.1 Local Area Connection* 2")));
        rig.toggle();
        QVERIFY(!rig.sharing->hotspotInfo());
        QVERIFY(!rig.values.currentSharing());
        QVERIFY(rig.script.called(QStringLiteral("hotspot.stop")));
        QVERIFY(rig.script.called(QStringLiteral("removeConsoleDnsAddress")));
    }

    void closedScreenDuringAStartShowsItWhenReopened()
    {
        Rig rig;
        rig.script.startDelay = 50ms;
        rig.open();
        bool done = false;
        // The start runs in a coroutine, so the screen can be closed while the start is still in
        // progress.
        auto run = [&]() -> QCoro::Task<> {
            co_await rig.sharing->toggle();
            done = true;
        };
        auto running = run();
        rig.sharing->close();
        QVERIFY(test::waitUntil([&] { return done; }));
        QVERIFY(rig.script.called(QStringLiteral("startCableIcs Wi-Fi"))); // the system work finished
        QVERIFY(rig.values.currentSharing());
        // The finished start published its sharing but did not fill in the closed screen's
        // settings.
        QVERIFY(!rig.sharing->settings());  // the closed screen was left alone
        QVERIFY(!rig.sharing->busy());

        rig.sharing->open();
        // Reopening runs a refresh and starts the DNS listener, so both must finish before the
        // state is checked.
        QVERIFY(test::waitUntil([&] { return !rig.sharing->refreshing() && !rig.sharing->dnsStarting(); }));
        QVERIFY(rig.sharing->running());
        QCOMPARE(rig.sharing->selected()->name, QStringLiteral("Wi-Fi"));
        QCOMPARE(rig.sharing->consoleDns(), std::optional<QString>(QStringLiteral("192.168.137.1")));
    }

    void stoppingThePlainMethod()
    {
        Rig rig;
        rig.open();
        rig.toggle();
        rig.toggle();
        QVERIFY(!rig.sharing->running());
        QVERIFY(!rig.sharing->consoleDns());
        QVERIFY(rig.script.called(QStringLiteral("stopCableIcs Wi-Fi")));
        // Stopping removes the console listener from the name server.
        QVERIFY(rig.server->listening.isEmpty());
    }

    void aNewNameServerGetsTheConsoleListenerWithTheScreenClosed_data()
    {
        QTest::addColumn<bool>("hotspot");
        QTest::newRow("cable") << false;
        QTest::newRow("hotspot") << true;
    }

    void aNewNameServerGetsTheConsoleListenerWithTheScreenClosed()
    {
        QFETCH(bool, hotspot);
        Rig rig;
        rig.script.hotspotState = HotspotState::off;
        rig.open();
        if (hotspot)
            rig.sharing->selectMode(SharingMode::wifi);
        rig.toggle();
        QVERIFY(rig.sharing->running());
        QCOMPARE(rig.server->listening, QStringList{"192.168.137.1"});
        rig.sharing->close();

        // The tunnel is built again: first no connection, then one with a new name server.
        SharingInputs lost = rig.inputs(false);
        lost.connected = false;
        rig.sharing->setInputs(lost);
        const auto rebuilt = std::make_shared<test::ScriptedNameServer>();
        SharingInputs back = rig.inputs(false);
        back.nameServer = rebuilt;
        rig.sharing->setInputs(back);
        // The new server gets the console listener on the same address, and sharing stays
        // published.
        QVERIFY2(test::waitUntil([&] { return rebuilt->listening == QStringList{"192.168.137.1"}; }),
                 qPrintable(rebuilt->calls.join('\n')));
        QVERIFY(rig.values.currentSharing());

        // Handed the same server again, nothing is set up a second time.
        const qsizetype calls = rebuilt->calls.size();
        // Handing over the same server again must make no further calls on it.
        rig.sharing->setInputs(back);
        QTest::qWait(50);
        QCOMPARE(rebuilt->calls.size(), calls);
    }

    void aRebuiltTunnelKeepsPlainSharing_data()
    {
        QTest::addColumn<bool>("stillBound");
        QTest::addColumn<QString>("call");
        // If sharing is still bound to the tunnel, it is refitted. If the binding is gone, the
        // plain method starts again.
        QTest::newRow("still bound to the tunnel's name") << true << "refitToNewTunnel Wi-Fi";
        QTest::newRow("binding gone with the old tunnel") << false << "startCableIcs Wi-Fi";
    }

    void aRebuiltTunnelKeepsPlainSharing()
    {
        QFETCH(bool, stillBound);
        QFETCH(QString, call);
        Rig rig;
        rig.open();
        rig.toggle();
        rig.script.sharedPublic = stillBound;
        // Calls are cleared so that only the ones made by the recheck count.
        rig.script.calls.clear();
        rig.sharing->recheckAfterReconnect();
        QVERIFY2(test::waitUntil([&] { return rig.script.called(call); }), qPrintable(rig.script.calls.join('\n')));
    }

    void newInputsDuringARefreshAskForOneMore()
    {
        Rig rig;
        rig.script.probeDelay = 40ms;
        rig.sharing->setInputs(rig.inputs());
        rig.sharing->open();
        SharingInputs off = rig.inputs(false);
        off.connected = false;
        // New inputs that arrive during a refresh ask for exactly one more refresh.
        rig.sharing->setInputs(off);
        QVERIFY(rig.sharing->refreshPending());
        QVERIFY(test::waitUntil([&] { return !rig.sharing->refreshing(); }));
        QCOMPARE(rig.script.adapterListings, 2);
    }
};

QTEST_GUILESS_MAIN(ConsoleSharingTest)
#include "console_sharing_test.moc"
