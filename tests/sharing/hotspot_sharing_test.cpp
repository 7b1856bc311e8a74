// The Mobile Hotspot on Windows: every script as the system is given it, the readers of
// their outputs, and the start through a scripted PowerShell: the wait for the tunnel's
// profile, the last resort through ICS, the texts the user reads, one start shared by every
// caller, and a stop while a start runs.
#include "sharing/powershell_hotspot_sharing.h"
#include "sharing/scripts/hotspot_readers.h"
#include "sharing/scripts/hotspot_scripts.h"
#include "sharing/scripts/ics_scripts.h"
#include "sharing/sharing_error.h"
#include "sharing/sharing_values.h"
#include "support/coro_test.h"
#include "support/fake_runner.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

Q_DECLARE_METATYPE(velmora::HotspotState)
Q_DECLARE_METATYPE(std::optional<velmora::HotspotInfo>)

using namespace velmora;
using namespace std::chrono_literals;

namespace {
// Reads a golden file from the tests/sharing/golden folder under VELMORA_SOURCE_DIR and decodes it
// as UTF-8. qFatal ends the whole run if the file cannot be opened, so a missing file never passes
// as an empty comparison.
QString golden(const QString& name)
{
    QFile file(qEnvironmentVariable("VELMORA_SOURCE_DIR") + "/tests/sharing/golden/" + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing golden file %s", qPrintable(name));
    return QString::fromUtf8(file.readAll());
}

// Every line the hotspot component reports starts with this prefix, so the expected lines below
// are built as kPrefix plus the step's text.
const QString kPrefix = QStringLiteral("اشتراک — ");
// These fragments select which fake answer a script gets. They are escaped with
// QRegularExpression::escape so that characters such as $ and ( in the scripts match literally.
// The leading spaces of kStop are part of the match.
const QString kProfileStart = QRegularExpression::escape("$profile = Find-TunnelProfile 'velmora' 4");
const QString kIcsWay = QRegularExpression::escape("function Take-Public($name)");
const QString kStop = QRegularExpression::escape("      if ($hotspot.TetheringOperationalState -eq 'On') { Wait-Tethering");
// The whole ICS status script is escaped, so only that exact script is given the ICS answer.
const QString kIcsStatus = QRegularExpression::escape(icsScripts::icsStatus());
// JSON that a successful start prints. kInfo below is what hotspotReaders::info must read from it,
// with the space in the SSID and the # in the pass kept.
const QString kStarted = QStringLiteral(R"({"Ssid":"DESKTOP-7 5521","Pass":"k8#2 pass","Adapter":"Local Area Connection* 2"})");
const HotspotInfo kInfo{QStringLiteral("DESKTOP-7 5521"), QStringLiteral("k8#2 pass"), QStringLiteral("Local Area Connection* 2")};
// Output of a start whose tunnel profile Windows has not listed yet, with PowerShell's "At line"
// tail after the marker line.
const QString kPending = QStringLiteral("tunnel-profile-pending: profiles=2 nla=velmora names=Home,Network\r\nAt line:40 char:7\r\n");
const QString kTunnelDownText = QStringLiteral("اتصال برقرار نیست. اول وصل شو، بعد اشتراک را شروع کن.");
const QString kNotOnTunnel = QStringLiteral("هاتاسپات روی تونل ننشست. برای اینکه ترافیکِ کنسول بیصدا از اینترنتِ خانگی نرود خاموشش کردم — فعلاً از راه کابل امتحان کن.");

// Test rig that wires one PowerShellHotspotSharing to a fake runner, a SharingValues and a
// PendingHotspotStart, and collects every reported line. component is declared last because
// members are built in declaration order and its initializer already uses fake, values, pending
// and lines.
struct Hotspot
{
    Hotspot() : component(fake.runner(), [this](const QString& line) { lines << line; }, values, pending, {10ms}) {}

    // Names each script the fake received, in call order, by exact equality with the known
    // scripts. A script that differs by even one character shows up as "other", so a changed
    // script fails the comparison instead of passing unnoticed.
    QStringList kinds() const
    {
        QStringList kinds;
        for (const QString& script : fake.scripts()) {
            if (script == hotspotScripts::tunnelProfileStart())
                kinds << "profile";
            else if (script == hotspotScripts::icsWayStart())
                kinds << "ics-way";
            else if (script == hotspotScripts::stop())
                kinds << "stop";
            else if (script == icsScripts::icsStatus())
                kinds << "ics-status";
            else
                kinds << "other";
        }
        return kinds;
    }

    test::FakeRunner fake;
    SharingValues values{nullptr};
    PendingHotspotStart pending;
    QStringList lines;
    PowerShellHotspotSharing component;
};
}

class HotspotSharingTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each script must equal its golden file character for character. Each script must also
    // contain the shared prelude exactly once: a duplicated or dropped prelude fails here.
    void scriptsAreExact()
    {
        QCOMPARE(hotspotScripts::state(), golden("hotspot_state.ps1"));
        QCOMPARE(hotspotScripts::tunnelProfileStart(), golden("hotspot_start.ps1"));
        QCOMPARE(hotspotScripts::icsWayStart(), golden("hotspot_start_ics_way.ps1"));
        QCOMPARE(hotspotScripts::stop(), golden("hotspot_stop.ps1"));
        for (const QString& script : {hotspotScripts::state(), hotspotScripts::tunnelProfileStart(),
                                      hotspotScripts::icsWayStart(), hotspotScripts::stop()})
            QCOMPARE(script.count(hotspotScripts::prelude()), 1);
    }

    // Only an answer of exactly "on", after the surrounding whitespace is trimmed, counts as on.
    // Transitional and unknown states read as off. "unavailable", empty output and any extra line
    // before "on" all read as unavailable, so a warning printed first never passes for a running
    // hotspot.
    void state_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<HotspotState>("state");

        QTest::newRow("on") << "on\r\n" << HotspotState::on;
        QTest::newRow("off") << "off" << HotspotState::off;
        QTest::newRow("in transition") << "intransition" << HotspotState::off;
        QTest::newRow("unknown") << " unknown " << HotspotState::off;
        QTest::newRow("no tethering here") << "unavailable" << HotspotState::unavailable;
        QTest::newRow("no PowerShell") << "" << HotspotState::unavailable;
        QTest::newRow("on among other lines") << "WARNING: x\r\non" << HotspotState::unavailable;
    }

    void state()
    {
        QFETCH(QString, output);
        QFETCH(HotspotState, state);
        // Every row runs with exit code 0, so the state is decided by the output alone.
        QCOMPARE(hotspotReaders::state(CommandResult{0, output}), state);
    }

    // Known markers map to fixed texts, and the rest of the output is dropped, along with
    // PowerShell's "At line" tail. Only the Wi-Fi row appends its trimmed marker line. When both
    // markers appear, the one earlier in the output decides. Unknown output is appended whole to
    // the generic text, and empty output leaves that text ending in a space.
    void errorText_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("text");

        QTest::newRow("no tunnel adapter") << "tunnel-down\r\nAt line:22 char:29" << kTunnelDownText;
        QTest::newRow("tunnel not shareable") << "tunnel-not-shareable: 0x80040201"
                                              << "ویندوز اتصالِ تونل را برای اشتراک نشان نمیدهد. یک بار قطع و دوباره وصل کن، یا از راه کابل استفاده کن.";
        QTest::newRow("profile pending") << kPending << "ویندوز هنوز شبکهی تونل را ثبت نکرده. چند ثانیهی دیگر دوباره امتحان کن.";
        QTest::newRow("Wi-Fi off") << "\r\nstart-failed: WiFiHardwareOff \r\nAt line:71"
                                   << "ویندوز نتوانست Hotspot را روشن کند. Wi-Fi کامپیوتر را روشن کن و دوباره امتحان کن. start-failed: WiFiHardwareOff";
        QTest::newRow("the earlier marker wins") << "tunnel-profile-pending: names=start-failed"
                                                 << "ویندوز هنوز شبکهی تونل را ثبت نکرده. چند ثانیهی دیگر دوباره امتحان کن.";
        QTest::newRow("anything else") << "no-hotspot: Disabled" << "Hotspot روشن نشد. no-hotspot: Disabled";
        QTest::newRow("nothing at all") << "" << "Hotspot روشن نشد. ";
    }

    void errorText()
    {
        QFETCH(QString, output);
        QFETCH(QString, text);
        QCOMPARE(hotspotReaders::errorText(output), text);
    }

    // Surrounding CRLFs are ignored. An Adapter that is only spaces becomes nullopt. An empty
    // object still yields a HotspotInfo, with default values. Text that is not JSON, or a JSON
    // array, gives nullopt.
    void info_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<std::optional<HotspotInfo>>("info");

        QTest::newRow("all three") << "\r\n" + kStarted + "\r\n" << std::optional(kInfo);
        QTest::newRow("no adapter found") << R"({"Ssid":"S","Pass":"P","Adapter":"  "})"
                                          << std::optional(HotspotInfo{"S", "P", std::nullopt});
        QTest::newRow("values absent") << "{}" << std::optional(HotspotInfo{});
        QTest::newRow("not JSON") << "ok" << std::optional<HotspotInfo>();
        QTest::newRow("a JSON list") << "[1]" << std::optional<HotspotInfo>();
    }

    void info()
    {
        QFETCH(QString, output);
        QFETCH(std::optional<HotspotInfo>, info);
        QCOMPARE(hotspotReaders::info(output), info);
    }

    // tunnel-down is not retried: one profile script runs. The failure line carries only the
    // marker, without the "At line" tail. No sharing is recorded, and the in-flight counter is
    // back to 0 after the throw.
    void withoutATunnelTheStartFails()
    {
        Hotspot h;
        h.fake.on("powershell", kProfileStart, CommandResult{1, "tunnel-down\r\nAt line:22 char:29\r\n"});
        const auto failed = test::runTaskExpectingThrow<SharingError>(h.component.start());
        QVERIFY(failed);
        QCOMPARE(failed->message, kTunnelDownText);
        QCOMPARE(h.kinds(), QStringList{"profile"});
        QCOMPARE(h.lines, (QStringList{kPrefix + "هاتاسپات روی تونل…", kPrefix + "هاتاسپات نشد: tunnel-down"}));
        QVERIFY(!h.values.currentSharing());
        QCOMPARE(h.values.sharingOperationsInFlight(), 0);
    }

    // The two once rules answer the first and second runs with the pending output, and the lasting
    // rule answers the third. Each retry reports its attempt number, starting at 2. The recorded
    // sharing is marked as a hotspot only, not winnat or direct.
    void aProfileListedOnTheThirdTryStartsNormally()
    {
        Hotspot h;
        h.fake.once("powershell", kProfileStart, CommandResult{1, kPending});
        h.fake.once("powershell", kProfileStart, CommandResult{1, kPending});
        h.fake.on("powershell", kProfileStart, CommandResult{0, kStarted + "\r\n"});
        QCOMPARE(test::runTask(h.component.start()), std::optional(kInfo));
        QCOMPARE(h.kinds(), (QStringList{"profile", "profile", "profile"}));
        QCOMPARE(h.lines, (QStringList{kPrefix + "هاتاسپات روی تونل…", kPrefix + "شبکهی تونل هنوز ثبت نشده؛ تلاش 2",
                                       kPrefix + "شبکهی تونل هنوز ثبت نشده؛ تلاش 3",
                                       kPrefix + "هاتاسپات روشن شد — رابط Local Area Connection* 2"}));
        const std::optional<SharingState> shared = h.values.currentSharing();
        QVERIFY(shared && shared->hotspot && !shared->winnat && !shared->direct);
        QCOMPARE(shared->hotspotInfo, std::optional(kInfo));
    }

    // A profile that stays pending on every run leads to six profile runs and then the ICS-way
    // script. The ICS status decides the rest. With Public true, the start succeeds and the last
    // line adds the ICS note. With Public false, the stop script runs and the start throws the
    // not-on-tunnel text.
    void aProfileNeverListedTakesTheIcsWay_data()
    {
        QTest::addColumn<QString>("icsStatus");
        QTest::addColumn<QStringList>("kinds");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("lastLine");

        QTest::newRow("the tunnel is the public side")
            << R"({"Public":true,"Private":"Local Area Connection* 2","Up":true})" << QStringList{"ics-status"} << QString()
            << kPrefix + "هاتاسپات روشن شد — رابط Local Area Connection* 2 (از راه ICS)";
        QTest::newRow("the tunnel did not become public")
            << R"({"Public":false,"Private":"Local Area Connection* 2","Up":true})" << QStringList{"ics-status", "stop"}
            << kNotOnTunnel << kPrefix + "ICS تونل را عمومی نمیداند؛ هاتاسپات خاموش شد";
    }

    void aProfileNeverListedTakesTheIcsWay()
    {
        QFETCH(QString, icsStatus);
        QFETCH(QStringList, kinds);
        QFETCH(QString, error);
        QFETCH(QString, lastLine);
        Hotspot h;
        h.fake.on("powershell", kProfileStart, CommandResult{1, kPending});
        h.fake.on("powershell", kIcsWay, CommandResult{0, kStarted});
        h.fake.on("powershell", kIcsStatus, CommandResult{0, icsStatus});
        h.fake.on("powershell", kStop, CommandResult{0, "ok"});
        // Six profile runs, the first plus five retries, which matches the five attempt lines
        // counted below. After them comes the single ICS-way run, followed by each row's extra
        // kinds.
        QStringList expected{"profile", "profile", "profile", "profile", "profile", "profile", "ics-way"};
        expected += kinds;
        if (error.isEmpty()) {
            QCOMPARE(test::runTask(h.component.start()), std::optional(kInfo));
            QVERIFY(h.values.currentSharing());
        } else {
            const auto failed = test::runTaskExpectingThrow<SharingError>(h.component.start());
            QVERIFY(failed);
            QCOMPARE(failed->message, error);
            QVERIFY(!h.values.currentSharing());
        }
        QCOMPARE(h.kinds(), expected);
        QCOMPARE(h.lines.filter("تلاش").size(), 5);
        QVERIFY(h.lines.contains(kPrefix + "پروفایلِ تونل در فهرستِ ویندوز نیست؛ از راهِ ICS…"));
        QCOMPARE(h.lines.last(), lastLine);
        QCOMPARE(h.values.sharingOperationsInFlight(), 0);
    }

    // Only the fixed part of the text is checked. The trimmed start-failed marker line follows it,
    // as the errorText table shows.
    void windowsRefusingToStartTellsToTurnWifiOn()
    {
        Hotspot h;
        h.fake.on("powershell", kProfileStart, CommandResult{1, "start-failed: WiFiHardwareOff \r\nAt line:71 char:3\r\n"});
        const auto failed = test::runTaskExpectingThrow<SharingError>(h.component.start());
        QVERIFY(failed);
        QVERIFY(failed->message.startsWith("ویندوز نتوانست Hotspot را روشن کند. Wi-Fi کامپیوتر را روشن کن و دوباره امتحان کن. "));
    }

    // Exit code 0 alone is not success. Output that hotspotReaders::info cannot read fails with
    // the generic text plus the whole output, and nothing is recorded as shared.
    void anUnreadableAnswerIsAFailure()
    {
        Hotspot h;
        h.fake.on("powershell", kProfileStart, CommandResult{0, "WARNING: something"});
        const auto failed = test::runTaskExpectingThrow<SharingError>(h.component.start());
        QVERIFY(failed);
        QCOMPARE(failed->message, QStringLiteral("Hotspot روشن نشد. WARNING: something"));
        QVERIFY(!h.values.currentSharing());
    }

    // An empty Adapter makes the component ask ICS for its status. Empty status output gives the
    // not-public line. An empty Private name and a false Up are written out as words rather than
    // left blank.
    void anAdapterNotFoundAsksIcs_data()
    {
        QTest::addColumn<QString>("icsStatus");
        QTest::addColumn<QString>("line");

        QTest::newRow("the tunnel is not public") << "" << kPrefix + "ICS تونل را عمومی نمیداند — زیرشبکهی کنسول ساخته نشده";
        QTest::newRow("a private side that is up") << R"({"Public":true,"Private":"Wi-Fi Direct","Up":true})"
                                                   << kPrefix + "ICS: خصوصی=Wi-Fi Direct، وصل=بله";
        QTest::newRow("no private side") << R"({"Public":true,"Private":"","Up":false})" << kPrefix + "ICS: خصوصی=هیچ، وصل=نه";
    }

    void anAdapterNotFoundAsksIcs()
    {
        QFETCH(QString, icsStatus);
        QFETCH(QString, line);
        Hotspot h;
        h.fake.on("powershell", kProfileStart, CommandResult{0, R"({"Ssid":"S","Pass":"P","Adapter":""})"});
        h.fake.on("powershell", kIcsStatus, CommandResult{0, icsStatus});
        QCOMPARE(test::runTask(h.component.start()), std::optional(HotspotInfo{"S", "P", std::nullopt}));
        // QStringList::value returns an empty string past the end, so a missing line fails the
        // comparison instead of crashing.
        QCOMPARE(h.lines.value(1), kPrefix + "هاتاسپات روشن شد — رابط پیدا نشد");
        QCOMPARE(h.lines.value(2), line);
    }

    void twoCallersShareOneStart_data()
    {
        QTest::addColumn<CommandResult>("answer");
        QTest::addColumn<QString>("error");

        QTest::newRow("it starts") << CommandResult{0, kStarted} << QString();
        QTest::newRow("it fails") << CommandResult{1, "tunnel-down"} << kTunnelDownText;
    }

    // Both components share the same SharingValues and PendingHotspotStart, which is how the
    // second start finds the first one running. The 300ms delay keeps the first start unfinished
    // while the second joins. Both callers then see the same result or the same error from a
    // single profile run.
    void twoCallersShareOneStart()
    {
        QFETCH(CommandResult, answer);
        QFETCH(QString, error);
        Hotspot h;
        h.fake.on("powershell", kProfileStart, answer).after(300ms);
        // A second component of the same process, as a second press of the switch makes.
        QStringList otherLines;
        PowerShellHotspotSharing other(h.fake.runner(), [&](const QString& line) { otherLines << line; }, h.values, h.pending,
                                       {10ms});
        auto first = h.component.start();
        // The counter is already 1 right after start() returns, before the task is driven to its
        // end.
        QCOMPARE(h.values.sharingOperationsInFlight(), 1);
        auto second = other.start();
        QCOMPARE(otherLines, QStringList{kPrefix + "شروعِ هاتاسپات از قبل در جریان است؛ همان دنبال میشود"});
        if (error.isEmpty()) {
            QCOMPARE(test::runTask(std::move(first)), std::optional(kInfo));
            QCOMPARE(test::runTask(std::move(second)), std::optional(kInfo));
        } else {
            QCOMPARE(test::runTaskExpectingThrow<SharingError>(std::move(first))->message, error);
            QCOMPARE(test::runTaskExpectingThrow<SharingError>(std::move(second))->message, error);
        }
        QCOMPARE(h.kinds(), QStringList{"profile"});
        QCOMPARE(h.values.sharingOperationsInFlight(), 0);
        // Once the shared start ends, its pending future is cleared, which is what lets the third
        // start below run a new script.
        QVERIFY(!h.pending.future);
        // The next press starts anew.
        auto third = other.start();
        QVERIFY(test::waitUntil([&] { return h.fake.calls().size() == 2; }));
        // The outcome of the third start is not compared. The call only drives the task to its
        // end, after the second script has been seen.
        test::runTaskExpectingThrow<SharingError>(std::move(third));
    }

    // The start is answered after 300ms and the stop after 100ms, so the stop runs and finishes
    // while the start is still waiting. The two operations overlap, the in-flight count peaks at
    // 2, and the start still returns its info afterwards.
    void aStopWhileStarting()
    {
        Hotspot h;
        h.fake.on("powershell", kProfileStart, CommandResult{0, kStarted}).after(300ms);
        h.fake.on("powershell", kStop, CommandResult{0, "ok"}).after(100ms);
        int most = 0;
        QObject::connect(&h.values, &SharingValues::operationsChanged, [&](int inFlight) { most = qMax(most, inFlight); });
        auto starting = h.component.start();
        QVERIFY(test::runVoidTask(h.component.stop()));
        QCOMPARE(h.kinds(), (QStringList{"profile", "stop"}));
        QCOMPARE(h.values.sharingOperationsInFlight(), 1); // the start still runs
        QVERIFY(test::runTask(std::move(starting)));
        QCOMPARE(most, 2);
        QCOMPARE(h.values.sharingOperationsInFlight(), 0);
        // The second script the fake received must be the stop script exactly as its golden file
        // has it.
        QCOMPARE(golden("hotspot_stop.ps1"), h.fake.scripts().value(1));
    }
};

// Builds main with a QCoreApplication, with no GUI, and runs every private slot as a test.
QTEST_GUILESS_MAIN(HotspotSharingTest)
#include "hotspot_sharing_test.moc"
