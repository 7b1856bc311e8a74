// WinNAT sharing on Windows: every script as the system is given it, the reading of the
// health check, set-up and teardown through a scripted PowerShell, and the watch: the first
// `verified`, the count of `pending` checks, the repair of a missing NAT, the fall-back to
// the plain method on a leak, and failures logged once in a row.
#include "app/window_activity.h"
#include "sharing/console_detector.h"
#include "sharing/console_route_journal.h"
#include "sharing/console_sharing.h"
#include "sharing/powershell_winnat_sharing.h"
#include "sharing/scripts/winnat_readers.h"
#include "sharing/scripts/winnat_scripts.h"
#include "sharing/sharing_error.h"
#include "support/coro_test.h"
#include "support/fake_runner.h"
#include "support/scripted_sharing.h"
#include "support/winnat_rig.h"

#include <QFile>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

// Registered as metatypes so the data-driven tests below can hold WinNatCheck and WinNatHealth in
// QTest columns.
Q_DECLARE_METATYPE(velmora::WinNatCheck)
Q_DECLARE_METATYPE(velmora::WinNatHealth)

using namespace velmora;
using namespace std::chrono_literals;

namespace {
// Reads an expected script from tests/sharing/golden under VELMORA_SOURCE_DIR. A missing file
// aborts the whole run through qFatal instead of comparing against empty text.
QString golden(const QString& name)
{
    QFile file(qEnvironmentVariable("VELMORA_SOURCE_DIR") + "/tests/sharing/golden/" + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing golden file %s", qPrintable(name));
    return QString::fromUtf8(file.readAll());
}

// An adapter name with a space, so the scripts must quote it.
const QString kAdapter = QStringLiteral("Ethernet 2");
// The lines the WinNAT component logs start with this prefix, so expected lines are written as
// kPrefix plus the message.
const QString kPrefix = QStringLiteral("اشتراک WinNAT — ");
// These patterns are escaped with QRegularExpression::escape so their quotes, braces and
// parentheses match literally. Each one marks which PowerShell script a fake answer belongs to:
// set-up, tear-down or health check.
const QString kSetUp = QRegularExpression::escape("New-NetNat -Name 'VelmoraShare'");
const QString kTearDown = QRegularExpression::escape("if (-not (Get-NetNat -Name 'VelmoraShare')) { 'ok' }");
const QString kCheck = QRegularExpression::escape("Get-NetNatSession");
// A set-up answer whose Fwd, Mtu and Dhcp equal kSnapshot below, so a set-up answered with it
// yields kSnapshot.
const QString kOkLine = QStringLiteral(R"({"Fwd":"Enabled","Mtu":1500,"Dhcp":"Enabled","Ok":true})");
// The fields in order are forwarding, MTU and DHCP.
const InterfaceSnapshot kSnapshot{QStringLiteral("Enabled"), 1500, QStringLiteral("Enabled")};
// The notice left pending after a fall-back to the plain method that worked.
const QString kNotice = QStringLiteral("WinNAT روی این سیستم درست کار نکرد؛ همان روشِ معمولی بهکار رفت. روی کنسول چیزی را عوض نکن.");

QString sessions(int good, int bad, const QString& via = QString())
{
    return QStringLiteral(R"({"Ok":true,"Good":%1,"Bad":%2,"Via":"%3","Tunnel":"10.8.0.2"})").arg(good).arg(bad).arg(via);
}

WinNatCheck counted(int good, int bad, const QString& via = QString(), const QString& tunnel = QStringLiteral("10.8.0.2"))
{
    WinNatCheck check;
    check.kind = WinNatCheck::Kind::sessions;
    check.good = good;
    check.bad = bad;
    check.via = via;
    check.tunnel = tunnel;
    return check;
}

// A check of a kind without counts, such as needsEnable or failed, with an optional failure text.
WinNatCheck ofKind(WinNatCheck::Kind kind, const QString& failure = QString())
{
    WinNatCheck check;
    check.kind = kind;
    check.failure = failure;
    return check;
}

ConsoleSettings consoleValues(const QString& dns)
{
    return ConsoleSettings::icsValues(QStringLiteral("9.9.9.9")).withDns(dns);
}

// A running WinNAT session on the rig, as the controller leaves it, with the watch on.
std::shared_ptr<PowerShellWinNatSharing> running(test::WinNatRig& rig, const test::FakeRunner& fake, const QString& dns)
{
    // The component's log sink is the rig's connection log, which the watch tests read back as
    // rig.connectionLog.
    auto component = std::make_shared<PowerShellWinNatSharing>(fake.runner(), rig.services().connectionLog, rig.services());
    // A fresh session: not verified and with no pending checks counted, so the counting in each
    // test starts from zero.
    rig.values.setCurrentWinNat(WinNatSession{kAdapter, kSnapshot, consoleValues(dns), false, 0});
    SharingState state;
    state.winnat = true;
    state.settings = consoleValues(dns);
    state.adapter = kAdapter;
    // The shared state must say WinNAT, since a fall-back replaces it with a plain state on the
    // same adapter.
    rig.values.setCurrentSharing(state);
    QJsonObject record;
    record.insert(QStringLiteral("winnatActive"), true);
    // The state file starts with winnatActive true, so a fall-back can be seen writing it back to
    // false.
    rig.file.update(record);
    // The watch starts last, once the session, state and file are in place, because its ticks read
    // the current session.
    component->startWinNatWatch();
    return component;
}

// Answers the health checks in turn from `outputs`, the last one for ever after.
void answerChecks(test::FakeRunner& fake, QStringList outputs)
{
    // Shared, so every copy of the handler draws from one queue. While more than one output is
    // left, each answer takes the first; after that the last repeats. So {a, b} gives a, b, b, b.
    // An empty list gives empty output, which reads as a failed check.
    auto left = std::make_shared<QStringList>(std::move(outputs));
    // Only scripts containing Get-NetNatSession get these answers.
    fake.on("powershell", kCheck, [left](const CommandRequest&) {
        const QString output = left->size() > 1 ? left->takeFirst() : left->value(0);
        return CommandResult{0, output};
    });
}

// Runs the watch's tick to completion the given number of times.
void tick(test::WinNatRig& rig, int times = 1)
{
    for (int i = 0; i < times; ++i)
        QVERIFY(test::runVoidTask(rig.watch.tick()));
}
}

class WinNatSharingTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each generated script must equal its golden file character for character, so a change to a
    // script needs its golden file changed with it.
    void scriptsAreExact()
    {
        QCOMPARE(winNatScripts::setUp(kAdapter), golden("winnat_set_up.ps1"));
        QCOMPARE(winNatScripts::tearDown(kAdapter, InterfaceSnapshot{"Enabled", 1400, "Enabled"}), golden("winnat_tear_down.ps1"));
        QCOMPARE(winNatScripts::tearDown(std::nullopt, std::nullopt), golden("winnat_tear_down_bare.ps1"));
        QCOMPARE(winNatScripts::checkHealth(kAdapter), golden("winnat_check_health.ps1"));
        // Pins the exact -UdpFilteringBehavior argument that set-up passes, trailing space
        // included.
        QVERIFY(winNatScripts::setUp(kAdapter).contains("-UdpFilteringBehavior EndpointIndepedentFiltering "));
    }

    // Forwarding is restored as Enabled only for the word Enabled; other words, even enabled in
    // lower case, give Disabled. The MTU comes from the snapshot, or is 1500 without one. A -Dhcp
    // Enabled line appears only when the snapshot's DHCP is Enabled, and not without a snapshot.
    void tearDownValuesFollowTheSnapshot_data()
    {
        QTest::addColumn<std::optional<InterfaceSnapshot>>("snapshot");
        QTest::addColumn<QString>("settings");
        QTest::addColumn<bool>("dhcpLine");

        QTest::newRow("forwarding that was on") << std::optional(InterfaceSnapshot{"Enabled", 1384, "Disabled"})
                                                << "-Forwarding Enabled -NlMtuBytes 1384 " << false;
        QTest::newRow("anything but Enabled is off") << std::optional(InterfaceSnapshot{"enabled", 9000, "Enabled"})
                                                     << "-Forwarding Disabled -NlMtuBytes 9000 " << true;
        QTest::newRow("no snapshot (a failed set-up)") << std::optional<InterfaceSnapshot>()
                                                       << "-Forwarding Disabled -NlMtuBytes 1500 " << false;
    }

    void tearDownValuesFollowTheSnapshot()
    {
        QFETCH(std::optional<InterfaceSnapshot>, snapshot);
        QFETCH(QString, settings);
        QFETCH(bool, dhcpLine);
        const QString script = winNatScripts::tearDown(kAdapter, snapshot);
        // All three rows share this fixed start of the restoring command; only the forwarding and
        // MTU part after it varies.
        QVERIFY(script.contains("Set-NetIPInterface -InterfaceIndex $i -AddressFamily IPv4 " + settings));
        QCOMPARE(script.contains("-Dhcp Enabled"), dhcpLine);
    }

    // Single quotes in an adapter name are doubled, so the name stays one quoted PowerShell
    // string. Set-up holds the quoted name twice, hence the count of 2.
    void outsideValuesStayInsideTheirQuotes()
    {
        const QString name = QStringLiteral("LAN'; Restart-Computer; '");
        QCOMPARE(winNatScripts::setUp(name).count("'LAN''; Restart-Computer; '''"), 2);
        QVERIFY(winNatScripts::tearDown(name, std::nullopt).contains("-Name 'LAN''; Restart-Computer; ''' -IncludeHidden"));
        QVERIFY(winNatScripts::checkHealth(name).contains("-Name 'LAN''; Restart-Computer; '''\n"));
        // A name with a placeholder of its own is not read as one.
        QVERIFY(winNatScripts::tearDown(QStringLiteral("LAN %2"), kSnapshot).contains("-Name 'LAN %2' -IncludeHidden"));
    }

    // Plain words are read after trimming spaces and line ends. JSON answers are read from their
    // last JSON line, with absent counts as 0 and absent Via and Tunnel as empty. Ok false, or no
    // output at all, is a failure with the fixed no-answer text even when counts are present. A
    // line starting with failed becomes the failure text whole.
    void healthOutput_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<WinNatCheck>("check");

        QTest::newRow("address or NAT gone") << "needs-enable\r\n" << ofKind(WinNatCheck::Kind::needsEnable);
        QTest::newRow("no tunnel, before the plain down") << "tunnel-down" << ofKind(WinNatCheck::Kind::tunnelDown);
        QTest::newRow("cable out") << "  down \r\n" << ofKind(WinNatCheck::Kind::down);
        QTest::newRow("a session through the tunnel") << sessions(2, 0) + "\r\n" << counted(2, 0);
        QTest::newRow("nothing yet") << sessions(0, 0) << counted(0, 0);
        QTest::newRow("a leak") << sessions(0, 1, "192.168.1.20") << counted(0, 1, "192.168.1.20");
        QTest::newRow("counts that are absent") << R"({"Ok":true})" << counted(0, 0, QString(), QString());
        QTest::newRow("the last JSON line counts") << "{\"Ok\":false}\n" + sessions(1, 0) << counted(1, 0);
        QTest::newRow("Ok false") << R"({"Ok":false,"Good":3})" << ofKind(WinNatCheck::Kind::failed, "پاسخی از ویندوز نیامد");
        QTest::newRow("the script's error") << "failed Access is denied.\r\n"
                                            << ofKind(WinNatCheck::Kind::failed, "failed Access is denied.");
        QTest::newRow("no answer") << "" << ofKind(WinNatCheck::Kind::failed, "پاسخی از ویندوز نیامد");
    }

    void healthOutput()
    {
        QFETCH(QString, output);
        QFETCH(WinNatCheck, check);
        // Every row has exit code 0, so the kind comes from the output alone.
        QCOMPARE(winNatReaders::check(CommandResult{0, output}), check);
    }

    // Good sessions win over bad ones: 1 good and 3 bad is verified. No sessions is pending, and
    // only bad ones is leaking, which logs the Via address next to the tunnel's. A failure logs
    // its text. The other kinds map one to one without a line.
    void healthOfALook_data()
    {
        QTest::addColumn<WinNatCheck>("check");
        QTest::addColumn<WinNatHealth>("health");
        QTest::addColumn<QStringList>("lines");

        QTest::newRow("good wins over bad") << counted(1, 3, "192.168.1.20") << WinNatHealth::verified << QStringList();
        QTest::newRow("no session") << counted(0, 0) << WinNatHealth::pending << QStringList();
        QTest::newRow("a leak") << counted(0, 2, "192.168.1.20") << WinNatHealth::leaking
                                << QStringList{kPrefix + "نشستها با 192.168.1.20 بیرون رفتند، نه با نشانیِ تونل (10.8.0.2)"};
        QTest::newRow("needs enable") << ofKind(WinNatCheck::Kind::needsEnable) << WinNatHealth::needsEnable << QStringList();
        QTest::newRow("tunnel down") << ofKind(WinNatCheck::Kind::tunnelDown) << WinNatHealth::tunnelDown << QStringList();
        QTest::newRow("cable out") << ofKind(WinNatCheck::Kind::down) << WinNatHealth::down << QStringList();
        QTest::newRow("a failure") << ofKind(WinNatCheck::Kind::failed, "x") << WinNatHealth::failed
                                   << QStringList{kPrefix + "بازبینی نشد: x"};
    }

    void healthOfALook()
    {
        QFETCH(WinNatCheck, check);
        QFETCH(WinNatHealth, health);
        QFETCH(QStringList, lines);
        test::WinNatRig rig;
        test::FakeRunner fake;
        QStringList log;
        // judge is called directly, with no watch running; the sink gathers what it logs.
        PowerShellWinNatSharing component(fake.runner(), [&log](const QString& line) { log << line; }, rig.services());
        QCOMPARE(component.judge(check), health);
        QCOMPARE(log, lines);
    }

    // Six checks give three lines. The two Access is denied failures in a row log once and the two
    // Timeouts once. The working check between them clears the last failure, so the final Timeout
    // is logged again.
    void aRepeatedFailureIsLoggedOnce()
    {
        test::WinNatRig rig;
        test::FakeRunner fake;
        answerChecks(fake, {"failed Access is denied.", "failed Access is denied.", "failed Timeout", "failed Timeout",
                            sessions(0, 0), "failed Timeout"});
        QStringList log;
        PowerShellWinNatSharing component(fake.runner(), [&log](const QString& line) { log << line; }, rig.services());
        for (int i = 0; i < 6; ++i)
            QVERIFY(test::runTask(component.checkHealth(kAdapter)));
        // A check that worked forgets the last failure.
        QCOMPARE(log, (QStringList{kPrefix + "بازبینی نشد: failed Access is denied.", kPrefix + "بازبینی نشد: failed Timeout",
                                   kPrefix + "بازبینی نشد: failed Timeout"}));
        // The first script sent is the golden health check for kAdapter.
        QCOMPARE(fake.scripts().value(0), golden("winnat_check_health.ps1"));
    }

    void setUpGivesTheSnapshot()
    {
        test::WinNatRig rig;
        test::FakeRunner fake;
        // Blank lines around the JSON line in the answer do not stop it being read.
        fake.on("powershell", kSetUp, CommandResult{0, "\r\n" + kOkLine + "\r\n"});
        QStringList log;
        PowerShellWinNatSharing component(fake.runner(), [&log](const QString& line) { log << line; }, rig.services());
        QCOMPARE(test::runTask(component.setUp(kAdapter)), std::optional(kSnapshot));
        QCOMPARE(fake.scripts(), QStringList{golden("winnat_set_up.ps1")});
        // Set-up runs exactly one script and logs two lines: a start line naming the adapter, then
        // a success line.
        QCOMPARE(log, (QStringList{kPrefix + "روی Ethernet 2…", kPrefix + "برقرار شد"}));
    }

    // The message each failing answer must become; an empty answer gives the fixed no-answer text.
    void failedSetUpIsUndoneWithoutSnapshot_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("message");

        QTest::newRow("another NAT") << "NATِ دیگری روی سیستم هست: DockerNAT (nat-clash)\r\n"
                                     << "NATِ دیگری روی سیستم هست: DockerNAT (nat-clash)";
        QTest::newRow("host duplicate") << "دستگاهِ دیگری همین نشانی را دارد (host-duplicate)"
                                        << "دستگاهِ دیگری همین نشانی را دارد (host-duplicate)";
        QTest::newRow("no answer") << "" << "پاسخی از ویندوز نیامد";
    }

    // A failing set-up throws SharingError with the script's message, trimmed of its line end. It
    // is followed at once by a tear-down without snapshot, since no adapter values were read to
    // restore.
    void failedSetUpIsUndoneWithoutSnapshot()
    {
        QFETCH(QString, output);
        QFETCH(QString, message);
        test::WinNatRig rig;
        test::FakeRunner fake;
        fake.on("powershell", kSetUp, CommandResult{0, output});
        fake.on("powershell", kTearDown, CommandResult{0, "ok"});
        QStringList log;
        PowerShellWinNatSharing component(fake.runner(), [&log](const QString& line) { log << line; }, rig.services());
        const auto failed = test::runTaskExpectingThrow<SharingError>(component.setUp(kAdapter));
        QVERIFY(failed);
        QCOMPARE(failed->message, message);
        QCOMPARE(fake.scripts(), (QStringList{golden("winnat_set_up.ps1"), winNatScripts::tearDown(kAdapter, std::nullopt)}));
        // The first log line is the start; the failure comes second.
        QCOMPARE(log.value(1), kPrefix + "نشد: " + message);
    }

    // A tear-down answer other than ok makes tearDown return false instead of throwing, and the
    // answer is logged trimmed.
    void incompleteTearDownIsLogged()
    {
        test::WinNatRig rig;
        test::FakeRunner fake;
        fake.on("powershell", kTearDown, CommandResult{0, "Access is denied.\r\n"});
        QStringList log;
        PowerShellWinNatSharing component(fake.runner(), [&log](const QString& line) { log << line; }, rig.services());
        QCOMPARE(test::runTask(component.tearDown(std::nullopt, std::nullopt)), std::optional(false));
        QCOMPARE(fake.scripts(), QStringList{golden("winnat_tear_down_bare.ps1")});
        QCOMPARE(log, QStringList{kPrefix + "پاکسازی کامل نشد: Access is denied."});
    }

    // Runs the whole controller with the scripted components, except that WinNAT is the PowerShell
    // component on the fake runner. A clashing NAT during set-up makes the controller show the
    // error in its notice and start cable ICS on the same adapter, leaving no WinNAT session and
    // no watch.
    void anotherNatMakesTheControllerUseThePlainMethod()
    {
        test::WinNatRig rig;
        test::FakeRunner fake;
        fake.on("powershell", kSetUp, CommandResult{0, "NATِ دیگری روی سیستم هست: DockerNAT (nat-clash)"});
        fake.on("powershell", kTearDown, CommandResult{0, "ok"});
        test::SharingScript& script = rig.script;
        script.adapters = {ShareableAdapter{kAdapter, QStringLiteral("Realtek"), true}};
        SharingComponents components = script.components();
        components.winNat = [&](SharingLogSink log) -> std::unique_ptr<WinNatSharing> {
            return std::make_unique<PowerShellWinNatSharing>(fake.runner(), std::move(log), rig.services());
        };
        // The activity tracker gets no window, and the detector's scan finds no consoles.
        WindowActivity activity(nullptr);
        ConsoleRouteJournal journal(rig.dir.filePath(QStringLiteral("console_routes.json")));
        ConsoleDetector detector([](QString) -> QCoro::Task<QList<DetectedConsole>> { co_return QList<DetectedConsole>(); },
                                 rig.values, activity);
        QStringList log;
        ConsoleSharing sharing(components, [&](const QString& line) { log << line; }, rig.file, journal, detector,
                               rig.values, activity);
        SharingInputs inputs;
        inputs.connected = true;
        inputs.nameServer = std::make_shared<test::ScriptedNameServer>();
        sharing.setInputs(inputs);
        sharing.open();
        QVERIFY(test::waitUntil([&] { return !sharing.refreshing(); }));
        sharing.setPreferWinNat(true);
        QVERIFY(test::runVoidTask(sharing.toggle()));

        QCOMPARE(sharing.noticeText(), QStringLiteral("WinNAT برقرار نشد (NATِ دیگری روی سیستم هست: DockerNAT (nat-clash))؛ همان روشِ معمولی بهکار رفت."));
        QVERIFY(script.called(QStringLiteral("startCableIcs ") + kAdapter));
        QVERIFY(!rig.values.currentWinNat());
        QVERIFY(!rig.watch.running());
        sharing.close();
    }

    // Every check sees one good session. Three ticks run three checks, and the watch keeps running
    // after verification, but only the first verified check logs a line.
    void theFirstVerifiedIsLoggedOnce()
    {
        test::WinNatRig rig;
        test::FakeRunner fake;
        answerChecks(fake, {sessions(1, 0)});
        running(rig, fake, "192.168.137.1");
        tick(rig, 3);
        QVERIFY(rig.values.currentWinNat()->verified);
        QCOMPARE(rig.connectionLog, QStringList{kPrefix + "ترافیکِ کنسول از تونل میرود"});
        QCOMPARE(fake.scripts().size(), 3);
        QVERIFY(rig.watch.running());
    }

    // Every check sees no sessions. After 39 ticks nothing is logged; after 41 the count is 41 and
    // exactly one line has been logged, so the pending line is said once past 39 checks and is not
    // repeated.
    void fortyPendingChecksAreSaidOnce()
    {
        test::WinNatRig rig;
        test::FakeRunner fake;
        answerChecks(fake, {sessions(0, 0)});
        running(rig, fake, "192.168.137.1");
        tick(rig, 39);
        QVERIFY(rig.connectionLog.isEmpty());
        tick(rig, 2);
        QCOMPARE(rig.values.currentWinNat()->pendingChecks, 41);
        QCOMPARE(rig.connectionLog, QStringList{kPrefix + "هنوز نشستی از کنسول دیده نشده"});
        QVERIFY(rig.values.currentSharing()->winnat); // sharing goes on
    }

    // The checks answer verified, then none, then a leak. Once verified, a check with no sessions
    // is not counted as pending, a leak starts no plain method, and the sharing stays WinNAT.
    void afterVerifiedNeitherPendingNorLeakingChangesAnything()
    {
        test::WinNatRig rig;
        test::FakeRunner fake;
        answerChecks(fake, {sessions(1, 0), sessions(0, 0), sessions(0, 2, "192.168.1.20")});
        running(rig, fake, "192.168.137.1");
        tick(rig, 3);
        const std::optional<WinNatSession> session = rig.values.currentWinNat();
        QVERIFY(session && session->verified);
        QCOMPARE(session->pendingChecks, 0);
        QVERIFY(rig.values.currentSharing()->winnat);
        QVERIFY(!rig.script.called("startCableIcs"));
    }

    // A needs-enable answer makes the tick run set-up again right after the check and log a line.
    // The session keeps its first snapshot even though the new set-up reports MTU 1384 and DHCP
    // Disabled.
    void aMissingAddressOrNatIsSetUpAgain()
    {
        test::WinNatRig rig;
        test::FakeRunner fake;
        answerChecks(fake, {"needs-enable", sessions(0, 0)});
        fake.on("powershell", kSetUp, CommandResult{0, R"({"Fwd":"Enabled","Mtu":1384,"Dhcp":"Disabled","Ok":true})"});
        running(rig, fake, "192.168.137.1");
        tick(rig);
        QCOMPARE(fake.scripts(), (QStringList{golden("winnat_check_health.ps1"), golden("winnat_set_up.ps1")}));
        QCOMPARE(rig.connectionLog.value(0), kPrefix + "نشانی یا NAT رفته بود؛ دوباره");
        QCOMPARE(rig.values.currentWinNat()->snapshot, kSnapshot); // the first snapshot stays

        // A set-up that fails again waits for the next tick.
        test::FakeRunner failing;
        answerChecks(failing, {"needs-enable"});
        failing.on("powershell", kSetUp, CommandResult{0, "کابلِ کنسول وصل نیست (adapter-down)"});
        failing.on("powershell", kTearDown, CommandResult{0, "ok"});
        // A separate rig and runner, so the failing case starts from a fresh session.
        test::WinNatRig other;
        running(other, failing, "192.168.137.1");
        // The repeated set-up fails, yet the session and the watch stay for the next tick.
        tick(other);
        QVERIFY(other.values.currentWinNat());
        QVERIFY(other.watch.running());
    }

    // The first check is pending and the second sees a leak. The watch then tears down with the
    // session's snapshot as the third script, after the two checks. It writes winnatActive false,
    // starts cable ICS once on the same adapter and leaves a plain state and a pending notice. It
    // bumps the change signal once and logs the leak and the return to ICS.
    void aLeakBeforeVerifiedFallsBackToThePlainMethod()
    {
        test::WinNatRig rig;
        test::FakeRunner fake;
        answerChecks(fake, {sessions(0, 0), sessions(0, 1, "192.168.1.20")});
        fake.on("powershell", kTearDown, CommandResult{0, "ok"});
        QSignalSpy changed(&rig.values, &SharingValues::winNatChangedBumped);
        // The session's DNS is .2 here, and it must come out unchanged in the plain settings
        // below.
        running(rig, fake, "192.168.137.2");
        tick(rig, 2);

        QVERIFY(!rig.values.currentWinNat());
        QVERIFY(!rig.watch.running());
        QCOMPARE(fake.scripts().value(2), winNatScripts::tearDown(kAdapter, kSnapshot));
        QCOMPARE(rig.file.load().value(QStringLiteral("winnatActive")), QJsonValue(false));
        QCOMPARE(rig.script.calls.filter("startCableIcs"), QStringList{"startCableIcs " + kAdapter});
        const std::optional<SharingState> now = rig.values.currentSharing();
        QVERIFY(now && now->isPlain());
        QCOMPARE(now->adapter, std::optional(kAdapter));
        // The console's values stay: the same address, gateway and DNS listener.
        ConsoleSettings expected = ConsoleSettings::icsValues(QStringLiteral("1.1.1.1")).withDns(QStringLiteral("192.168.137.2"));
        QCOMPARE(now->settings, std::optional(expected));
        QCOMPARE(rig.values.takePendingSharingNotice(), std::optional(kNotice));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(rig.connectionLog, (QStringList{kPrefix + "نشستها با 192.168.1.20 بیرون رفتند، نه با نشانیِ تونل (10.8.0.2)",
                                                 kPrefix + "به ICS برگشت"}));
    }

    // Cable ICS fails here, so the fall-back leaves neither a WinNAT session nor any sharing
    // state. Its notice carries the ICS error and asks for a new start, and the change signal
    // still fires once.
    void aFallBackWhosePlainMethodFailsLeavesNothing()
    {
        test::WinNatRig rig;
        rig.script.startError = QStringLiteral("اشتراک برقرار نشد. 0x80040201");
        test::FakeRunner fake;
        answerChecks(fake, {sessions(0, 1, "192.168.1.20")});
        fake.on("powershell", kTearDown, CommandResult{0, "ok"});
        QSignalSpy changed(&rig.values, &SharingValues::winNatChangedBumped);
        running(rig, fake, "192.168.137.1");
        tick(rig);

        QVERIFY(!rig.values.currentWinNat());
        QVERIFY(!rig.values.currentSharing());
        QCOMPARE(rig.values.takePendingSharingNotice(),
                 std::optional(QStringLiteral("WinNAT روی این سیستم درست کار نکرد و روشِ معمولی هم برقرار نشد (اشتراک برقرار نشد. 0x80040201). اشتراک را دوباره شروع کن.")));
        QCOMPARE(rig.connectionLog.last(), kPrefix + "برگشت به ICS هم نشد: اشتراک برقرار نشد. 0x80040201");
        QCOMPARE(changed.size(), 1);
    }

    void aStopDuringACheckWins()
    {
        test::WinNatRig rig;
        test::FakeRunner fake;
        answerChecks(fake, {sessions(0, 1, "192.168.1.20")});
        // Answers come 300 ms late, so the first tick is still checking while the steps below run.
        fake.after(300ms);
        running(rig, fake, "192.168.137.1");
        // Kept unawaited so its check stays in flight; the next tick finds a check running and
        // returns without a second call.
        auto first = rig.watch.tick();
        QVERIFY(rig.watch.checking());
        QVERIFY(test::runVoidTask(rig.watch.tick())); // no second check meanwhile
        QCOMPARE(fake.calls().size(), 1);
        // The session and sharing are cleared by hand while the answer is pending. That answer is
        // a leak, yet once it arrives no plain method starts and no state comes back.
        rig.values.takeCurrentWinNat();
        rig.values.setCurrentSharing(std::nullopt);
        QVERIFY(test::runVoidTask(std::move(first)));
        QVERIFY(!rig.watch.checking());
        QVERIFY(!rig.values.currentSharing());
        QVERIFY(!rig.script.called("startCableIcs"));
        // The next tick finds no session and stops the watch.
        tick(rig);
        QVERIFY(!rig.watch.running());
    }

    // The whole controller with a real set-up on the fake runner. One tick's leak leads to the
    // fall-back, whose pending notice the open screen shows. The screen brings its console DNS
    // back up and keeps every console value it showed.
    void theOpenScreenTakesTheFallBackNotice()
    {
        test::WinNatRig rig;
        test::FakeRunner fake;
        fake.on("powershell", kSetUp, CommandResult{0, kOkLine});
        fake.on("powershell", kTearDown, CommandResult{0, "ok"});
        answerChecks(fake, {sessions(0, 1, "34.1.2.3")});
        rig.script.adapters = {ShareableAdapter{kAdapter, QStringLiteral("Realtek"), true}};
        SharingComponents components = rig.script.components();
        components.winNat = [&](SharingLogSink log) -> std::unique_ptr<WinNatSharing> {
            return std::make_unique<PowerShellWinNatSharing>(fake.runner(), std::move(log), rig.services());
        };
        WindowActivity activity(nullptr);
        ConsoleRouteJournal journal(rig.dir.filePath(QStringLiteral("console_routes.json")));
        ConsoleDetector detector([](QString) -> QCoro::Task<QList<DetectedConsole>> { co_return QList<DetectedConsole>(); },
                                 rig.values, activity);
        ConsoleSharing sharing(components, [](const QString&) {}, rig.file, journal, detector, rig.values, activity);
        auto server = std::make_shared<test::ScriptedNameServer>();
        server->taken = {QStringLiteral("192.168.137.1")}; // the console's DNS is on .2
        SharingInputs inputs;
        inputs.connected = true;
        // The upstream DNS the controller builds the console values from.
        inputs.upstreamDns = QStringLiteral("9.9.9.9");
        inputs.nameServer = server;
        sharing.setInputs(inputs);
        sharing.open();
        QVERIFY(test::waitUntil([&] { return !sharing.refreshing(); }));
        sharing.setPreferWinNat(true);
        QVERIFY(test::runVoidTask(sharing.toggle()));
        QVERIFY(rig.values.currentWinNat());
        QVERIFY(rig.watch.running());
        const ConsoleSettings shown = *sharing.settings();
        QCOMPARE(shown.dns, QStringLiteral("192.168.137.2"));

        tick(rig);
        QVERIFY(test::waitUntil([&] { return sharing.noticeText() == kNotice; }));
        // The screen's console DNS must be up and no longer starting before its values are
        // compared.
        QVERIFY(test::waitUntil([&] { return !sharing.dnsStarting() && sharing.consoleDns(); }));
        QCOMPARE(sharing.settings()->address, shown.address);
        QCOMPARE(sharing.settings()->gateway, shown.gateway);
        QCOMPARE(sharing.settings()->mask, shown.mask);
        QCOMPARE(sharing.settings()->dns, shown.dns);
        QVERIFY(rig.values.currentSharing()->isPlain());
        sharing.close();
    }
};

// Nothing here needs a GUI, so the runner starts a QCoreApplication.
QTEST_GUILESS_MAIN(WinNatSharingTest)
#include "winnat_sharing_test.moc"
