// Direct routed sharing on Windows: every script as the system is given it, the readers of
// their outputs, the check of the backend's allocation, and set-up and teardown through a
// scripted PowerShell, up to the notice the controller shows when the set-up fails.
#include "app/window_activity.h"
#include "sharing/allocation_check.h"
#include "sharing/console_detector.h"
#include "sharing/console_settings.h"
#include "sharing/console_sharing.h"
#include "sharing/powershell_direct_sharing.h"
#include "sharing/scripts/direct_readers.h"
#include "sharing/scripts/direct_scripts.h"
#include "sharing/sharing_error.h"
#include "support/coro_test.h"
#include "support/direct_rig.h"
#include "support/fake_runner.h"
#include "support/scripted_sharing.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

// Registering these types lets QTest::addColumn and QFETCH carry them as data-table values; the
// data-driven tests below depend on it.
Q_DECLARE_METATYPE(velmora::ConsoleAllocation)
Q_DECLARE_METATYPE(velmora::RoutedHealth)
Q_DECLARE_METATYPE(std::optional<velmora::InterfaceSnapshot>)

using namespace velmora;
using namespace std::chrono_literals;

namespace {
// Reads an expected script from the golden directory under the source root named by the
// environment variable, decoding the bytes as UTF-8. A missing or unreadable file aborts the whole
// run through qFatal rather than failing one test, so the variable must be set whenever the tests
// run.
QString golden(const QString& name)
{
    QFile file(qEnvironmentVariable("VELMORA_SOURCE_DIR") + "/tests/sharing/golden/" + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing golden file %s", qPrintable(name));
    return QString::fromUtf8(file.readAll());
}

const QString kProgram = QStringLiteral("C:\\Program Files\\Velmora\\velmora.exe");
const QString kAdapter = QStringLiteral("Ethernet 2");
// Escaped with QRegularExpression::escape so that "$" and "(" are taken literally when the text is
// used as a pattern with fake.on.
const QString kSetUp = QRegularExpression::escape("$ours = $false");
const QString kTearDown = QRegularExpression::escape("$indexes = @(");
// The successful set-up answer is one JSON line with Ok true. setUpAnswer shows it reads as
// forwarding Disabled, MTU 1500 and DHCP Enabled, which is the snapshot that teardown later
// restores.
const QString kOkLine = QStringLiteral(R"({"Fwd":"Disabled","Mtu":1500,"Dhcp":"Enabled","Ok":true})");

// Defaults give the usual /16 answer, where gateway and DNS are the same address, so each data row
// spells out only the field it changes.
ConsoleAllocation allocation(const QString& address, int prefix = 16, const QString& gateway = QStringLiteral("10.66.0.1"),
                             const QString& dns = QStringLiteral("10.66.0.1"))
{
    return ConsoleAllocation{address, prefix, gateway, dns};
}

// Each line the component logs is appended to lines. The lambda captures lines by reference, so
// the list must outlive the returned component.
std::unique_ptr<PowerShellDirectSharing> component(const test::FakeRunner& fake, test::DirectRig& rig, QStringList& lines)
{
    return std::make_unique<PowerShellDirectSharing>(fake.runner(), [&lines](const QString& line) { lines << line; },
                                                     rig.services(), kProgram);
}
}

class DirectSharingTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each generated script must equal its golden file character for character. The bare teardown
    // covers the case with no adapter name and no snapshot.
    void scriptsAreExact()
    {
        QCOMPARE(directScripts::setUp(kAdapter, kProgram, "10.66.4.20"), golden("direct_set_up.ps1"));
        QCOMPARE(directScripts::tearDown(kAdapter, InterfaceSnapshot{"Enabled", 1400, "Enabled"}), golden("direct_tear_down.ps1"));
        QCOMPARE(directScripts::tearDown(std::nullopt, std::nullopt), golden("direct_tear_down_bare.ps1"));
        QCOMPARE(directScripts::checkHealth(kAdapter), golden("direct_check_health.ps1"));
    }

    // Forwarding is restored as Enabled only for the exact, case-sensitive "Enabled", so "enabled"
    // gives Disabled. A missing MTU or a missing snapshot falls back to 1500. The -Dhcp Enabled
    // line appears only when the snapshot's DHCP field is "Enabled", so it shows in the second row
    // alone.
    void tearDownValuesFollowTheSnapshot_data()
    {
        QTest::addColumn<std::optional<InterfaceSnapshot>>("snapshot");
        QTest::addColumn<QString>("settings");
        QTest::addColumn<bool>("dhcpLine");

        QTest::newRow("forwarding that was on") << std::optional(InterfaceSnapshot{"Enabled", 1384, "Disabled"})
                                                << "-Forwarding Enabled -NlMtuBytes 1384 " << false;
        QTest::newRow("anything but Enabled is off") << std::optional(InterfaceSnapshot{"enabled", 9000, "Enabled"})
                                                     << "-Forwarding Disabled -NlMtuBytes 9000 " << true;
        QTest::newRow("no MTU in the snapshot") << std::optional(InterfaceSnapshot{"", std::nullopt, ""})
                                                << "-Forwarding Disabled -NlMtuBytes 1500 " << false;
        QTest::newRow("no snapshot") << std::optional<InterfaceSnapshot>() << "-Forwarding Disabled -NlMtuBytes 1500 " << false;
    }

    void tearDownValuesFollowTheSnapshot()
    {
        QFETCH(std::optional<InterfaceSnapshot>, snapshot);
        QFETCH(QString, settings);
        QFETCH(bool, dhcpLine);
        const QString script = directScripts::tearDown(kAdapter, snapshot);
        QVERIFY(script.contains("Set-NetIPInterface -InterfaceIndex $i -AddressFamily IPv4 " + settings));
        QCOMPARE(script.contains("-Dhcp Enabled"), dhcpLine);
    }

    // The adapter name carries a quote followed by a command. Every single quote must be doubled,
    // PowerShell's escape inside single-quoted strings, so the name stays one literal argument.
    // The set-up script uses the name three times, and the check counts three escaped uses.
    void outsideValuesStayInsideTheirQuotes()
    {
        const QString name = QStringLiteral("LAN'; Restart-Computer; '");
        const QString setUp = directScripts::setUp(name, "C:\\Users\\O'Brien\\velmora.exe", "10.66.4.20");
        QVERIFY(setUp.contains("Get-NetAdapter -Name 'LAN''; Restart-Computer; '''\n"));
        QVERIFY(setUp.contains("-Program 'C:\\Users\\O''Brien\\velmora.exe' -Profile Any"));
        QCOMPARE(setUp.count("'LAN''; Restart-Computer; '''"), 3);
        QVERIFY(directScripts::tearDown(name, std::nullopt).contains("-Name 'LAN''; Restart-Computer; ''' -IncludeHidden"));
        QVERIFY(directScripts::checkHealth(name).contains("-Name 'LAN''; Restart-Computer; '''\n"));
    }

    void allocationCheck_data()
    {
        QTest::addColumn<ConsoleAllocation>("allocation");
        QTest::addColumn<bool>("acceptable");

        QTest::newRow("the usual answer") << allocation("10.66.4.20") << true;
        QTest::newRow("prefix 24 on the gateway's network") << allocation("10.66.0.77", 24) << true;
        QTest::newRow("prefix 25") << allocation("10.66.4.20", 25) << false;
        QTest::newRow("prefix 15") << allocation("10.66.4.20", 15) << false;
        QTest::newRow("gateway 10.66.0.2") << allocation("10.66.4.20", 16, "10.66.0.2") << false;
        QTest::newRow("DNS elsewhere") << allocation("10.66.4.20", 16, "10.66.0.1", "1.1.1.1") << false;
        QTest::newRow("the network address") << allocation("10.66.0.0") << false;
        QTest::newRow("the broadcast address at /16") << allocation("10.66.255.255") << false;
        QTest::newRow("the gateway itself") << allocation("10.66.0.1") << false;
        QTest::newRow("outside 10.66") << allocation("10.67.1.1") << false;
        QTest::newRow("off the gateway's /24") << allocation("10.66.4.20", 24) << false;
        QTest::newRow("a part above 255") << allocation("10.66.4.256") << false;
        QTest::newRow("five parts") << allocation("10.66.4.20.1") << false;
        QTest::newRow("not decimal") << allocation("10.66.4.2a") << false;
        QTest::newRow("a sign") << allocation("10.66.4.+2") << false;
        QTest::newRow("the gateway spelt with zeros") << allocation("10.66.000.001") << false;
        QTest::newRow("a leading zero") << allocation("10.66.4.020") << false;
        QTest::newRow("a gateway spelt with zeros") << allocation("10.66.4.20", 16, "10.66.00.1") << false;
        QTest::newRow("a zero part") << allocation("10.66.0.20") << true;
    }

    // The predicate is checked directly and then through setUp. An accepted allocation leads to
    // exactly one PowerShell call. A refused one throws SharingError with the localized message
    // before any command runs, and logs the allocation's text after the refusal prefix.
    void allocationCheck()
    {
        QFETCH(ConsoleAllocation, allocation);
        QFETCH(bool, acceptable);
        QCOMPARE(isAcceptableAllocation(allocation), acceptable);

        test::DirectRig rig;
        test::FakeRunner fake;
        fake.on("powershell", kSetUp, CommandResult{0, kOkLine});
        QStringList lines;
        auto direct = component(fake, rig, lines);
        if (acceptable) {
            QVERIFY(test::runTask(direct->setUp(kAdapter, allocation)));
            QCOMPARE(fake.calls().size(), 1);
            return;
        }
        const auto refused = test::runTaskExpectingThrow<SharingError>(direct->setUp(kAdapter, allocation));
        QVERIFY(refused);
        QCOMPARE(refused->message, QStringLiteral("پاسخِ سرور برای نشانیِ کنسول درست نبود."));
        QVERIFY(fake.calls().isEmpty()); // nothing reached the system
        QCOMPARE(lines, QStringList{QStringLiteral("اشتراک مستقیم — پاسخِ سرور پذیرفتنی نبود: ") + allocation.text()});
    }

    void theUsualAllocationShowsItsMask()
    {
        const ConsoleAllocation usual = allocation("10.66.4.20");
        QCOMPARE(usual.text(), QStringLiteral("{address: 10.66.4.20, prefixLength: 16, gateway: 10.66.0.1, dns: 10.66.0.1}"));
        QCOMPARE(ConsoleSettings::directValues(usual).mask, QStringLiteral("255.255.0.0"));
        QCOMPARE(ConsoleSettings::dottedMask(24), QStringLiteral("255.255.255.0"));
    }

    // Blank lines and lines holding JSON are skipped, and the first remaining line is trimmed.
    // When nothing is left, the localized no-answer text is returned. A line over 160 characters
    // is cut to 160 and an ellipsis is appended, so 161 'y' become 160 'y' plus "…".
    void shortErrorText_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("text");

        QTest::newRow("the first line that says something")
            << "\r\n  کابلِ کنسول وصل نیست (adapter-down)  \r\nat line 3" << "کابلِ کنسول وصل نیست (adapter-down)";
        QTest::newRow("JSON lines are passed over") << "{\"Ok\":false}\nAccess is denied." << "Access is denied.";
        QTest::newRow("nothing but JSON") << "{\"Ok\":false}" << "پاسخی از ویندوز نیامد";
        QTest::newRow("no output") << "  \r\n" << "پاسخی از ویندوز نیامد";
        QTest::newRow("160 characters stay whole") << QString(160, 'x') << QString(160, 'x');
        QTest::newRow("161 characters are cut") << QString(161, 'y') << QString(160, 'y') + QStringLiteral("…");
    }

    void shortErrorText()
    {
        QFETCH(QString, output);
        QFETCH(QString, text);
        QCOMPARE(directReaders::shortErrorText(output), text);
    }

    // Only exit code 0 can give a snapshot, and the last JSON line decides. An earlier Ok false is
    // overridden, while a trailing line that starts like JSON but does not parse spoils an
    // otherwise good answer. Ok false or no JSON at all gives no snapshot. Missing fields become
    // empty strings and no MTU.
    void setUpAnswer_data()
    {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("output");
        QTest::addColumn<std::optional<InterfaceSnapshot>>("snapshot");

        const auto usual = std::optional(InterfaceSnapshot{"Disabled", 1500, "Enabled"});
        QTest::newRow("the JSON line") << 0 << "\r\n" + kOkLine + "\r\n" << usual;
        QTest::newRow("the last JSON line counts") << 0 << "{\"Ok\":false}\n" + kOkLine << usual;
        QTest::newRow("a later JSON line that does not parse") << 0 << kOkLine + "\n{broken" << std::optional<InterfaceSnapshot>();
        QTest::newRow("Ok false") << 0 << R"({"Fwd":"Disabled","Mtu":1500,"Ok":false})" << std::optional<InterfaceSnapshot>();
        QTest::newRow("a failed run") << 1 << kOkLine << std::optional<InterfaceSnapshot>();
        QTest::newRow("a message and no JSON") << 0 << "تونل بالا نیست (tunnel-down)" << std::optional<InterfaceSnapshot>();
        QTest::newRow("values that are absent") << 0 << R"({"Ok":true})" << std::optional(InterfaceSnapshot{"", std::nullopt, ""});
    }

    void setUpAnswer()
    {
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        QFETCH(std::optional<InterfaceSnapshot>, snapshot);
        QCOMPARE(directReaders::setUpSnapshot(CommandResult{exitCode, output}), snapshot);
    }

    // "ok", "needs-enable" and "down" count only as whole lines after trimming. A "failed …" line
    // that merely ends in one of those words stays failed, a warning line before the marker does
    // not change the result, and empty output counts as failed.
    void health_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<RoutedHealth>("health");

        QTest::newRow("ok") << "ok\r\n" << RoutedHealth::ok;
        QTest::newRow("address gone") << "needs-enable" << RoutedHealth::needsEnable;
        QTest::newRow("cable out") << "  down \r\n" << RoutedHealth::down;
        QTest::newRow("an error") << "failed No MSFT_NetAdapter objects found" << RoutedHealth::failed;
        QTest::newRow("an error ending like ok") << "failed Access is denied on Notebook" << RoutedHealth::failed;
        QTest::newRow("an error ending like down") << "failed The adapter is shutting down" << RoutedHealth::failed;
        QTest::newRow("an error ending like needs-enable") << "failed Forwarding needs-enable" << RoutedHealth::failed;
        QTest::newRow("a warning before the marker") << "WARNING: slow\r\nok" << RoutedHealth::ok;
        QTest::newRow("nothing") << "" << RoutedHealth::failed;
    }

    void health()
    {
        QFETCH(QString, output);
        QFETCH(RoutedHealth, health);
        QCOMPARE(directReaders::health(CommandResult{0, output}), health);
    }

    // Teardown is complete only when some line, once trimmed, is exactly "ok". A text that just
    // ends in those letters, or empty output, is incomplete.
    void tearDownAnswer_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<bool>("complete");

        QTest::newRow("the marker") << "\r\nok\r\n" << true;
        QTest::newRow("a line before the marker") << "WARNING: slow\r\nok" << true;
        QTest::newRow("nothing") << "" << false;
        QTest::newRow("a text that only ends like the marker") << "Cannot find rule on Notebook" << false;
    }

    void tearDownAnswer()
    {
        QFETCH(QString, output);
        QFETCH(bool, complete);
        QCOMPARE(directReaders::tearDownComplete(CommandResult{0, output}), complete);
    }

    // A good answer yields the snapshot parsed from the JSON line and sends exactly one set-up
    // script built with the allocation's address. It logs two lines: the start line naming adapter
    // and address, then the ready line.
    void setUpGivesTheSnapshot()
    {
        test::DirectRig rig;
        test::FakeRunner fake;
        fake.on("powershell", kSetUp, CommandResult{0, kOkLine + "\r\n"});
        QStringList lines;
        auto direct = component(fake, rig, lines);
        const auto snapshot = test::runTask(direct->setUp(kAdapter, allocation("10.66.4.20")));
        QVERIFY(snapshot);
        QCOMPARE(*snapshot, (InterfaceSnapshot{"Disabled", 1500, "Enabled"}));
        QCOMPARE(fake.scripts(), QStringList{directScripts::setUp(kAdapter, kProgram, "10.66.4.20")});
        QCOMPARE(lines, (QStringList{QStringLiteral("اشتراک مستقیم — روی Ethernet 2 برای 10.66.4.20…"),
                                     QStringLiteral("اشتراک مستقیم — رابط آماده شد")}));
    }

    // The expected message is the first line that says something, even a warning, so "WARNING: x"
    // wins over the reason after it. Empty output gives the localized no-answer text.
    void failedSetUpIsUndoneWithoutSnapshot_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("message");

        QTest::newRow("a warning line comes first")
            << "WARNING: x\r\nدستگاهِ دیگری همین نشانی را دارد (gateway-duplicate)\r\n"
            << "WARNING: x";
        QTest::newRow("gateway duplicate") << "دستگاهِ دیگری همین نشانی را دارد (gateway-duplicate)"
                                           << "دستگاهِ دیگری همین نشانی را دارد (gateway-duplicate)";
        QTest::newRow("address state after the poll limit") << "نشانی روی رابط آماده نشد (Tentative)\r\n"
                                                            << "نشانی روی رابط آماده نشد (Tentative)";
        QTest::newRow("uplink") << "این رابط اینترنتِ خودِ کامپیوتر است (adapter-is-uplink)"
                                << "این رابط اینترنتِ خودِ کامپیوتر است (adapter-is-uplink)";
        QTest::newRow("no answer at all") << "" << "پاسخی از ویندوز نیامد";
    }

    // After a failed set-up the component still runs teardown on the same adapter. It passes no
    // snapshot because none was parsed, so the restore uses the default values shown in
    // tearDownValuesFollowTheSnapshot. The error's message also appears in the second log line.
    void failedSetUpIsUndoneWithoutSnapshot()
    {
        QFETCH(QString, output);
        QFETCH(QString, message);
        test::DirectRig rig;
        test::FakeRunner fake;
        fake.on("powershell", kSetUp, CommandResult{0, output});
        fake.on("powershell", kTearDown, CommandResult{0, "ok"});
        QStringList lines;
        auto direct = component(fake, rig, lines);
        const auto failed = test::runTaskExpectingThrow<SharingError>(direct->setUp(kAdapter, allocation("10.66.4.20")));
        QVERIFY(failed);
        QCOMPARE(failed->message, message);
        QCOMPARE(fake.scripts(), (QStringList{directScripts::setUp(kAdapter, kProgram, "10.66.4.20"),
                                              directScripts::tearDown(kAdapter, std::nullopt)}));
        // QStringList::value returns an empty string when fewer than two lines were logged, so a
        // missing failure line fails the comparison instead of reading past the end.
        QCOMPARE(lines.value(1), QStringLiteral("اشتراک مستقیم — نشد: ") + message);
    }

    // Teardown returns false when no "ok" line comes back, and logs the short error text, here the
    // no-answer text for blank output. With an adapter, a snapshot and a complete answer it
    // returns true and sends exactly the golden script. The second component reuses rig and lines
    // after the first's log has been checked.
    void incompleteTearDownIsLogged()
    {
        test::DirectRig rig;
        test::FakeRunner fake;
        fake.on("powershell", kTearDown, CommandResult{0, "\r\n"});
        QStringList lines;
        auto direct = component(fake, rig, lines);
        QCOMPARE(test::runTask(direct->tearDown(std::nullopt, std::nullopt)), std::optional(false));
        QCOMPARE(fake.scripts(), QStringList{golden("direct_tear_down_bare.ps1")});
        QCOMPARE(lines, QStringList{QStringLiteral("اشتراک مستقیم — پاکسازی کامل نشد: پاسخی از ویندوز نیامد")});

        test::FakeRunner complete;
        complete.on("powershell", kTearDown, CommandResult{0, "\r\nok\r\n"});
        auto clean = component(complete, rig, lines);
        QCOMPARE(test::runTask(clean->tearDown(kAdapter, InterfaceSnapshot{"Enabled", 1400, "Enabled"})), std::optional(true));
        QCOMPARE(complete.scripts(), QStringList{golden("direct_tear_down.ps1")});
    }

    void setUpFailuresReachTheControllersNotice_data()
    {
        QTest::addColumn<ConsoleAllocation>("allocation");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("reason");

        QTest::newRow("cable out") << allocation("10.66.4.20") << "کابلِ کنسول وصل نیست (adapter-down)"
                                   << "کابلِ کنسول وصل نیست (adapter-down)";
        QTest::newRow("another network in 10.66") << allocation("10.66.4.20") << "شبکهی Ethernet 3 همین نشانیها را دارد (lan-clash)"
                                                  << "شبکهی Ethernet 3 همین نشانیها را دارد (lan-clash)";
        QTest::newRow("the gateway address is taken") << allocation("10.66.4.20")
                                                      << "دستگاهِ دیگری همین نشانی را دارد (gateway-duplicate)"
                                                      << "دستگاهِ دیگری همین نشانی را دارد (gateway-duplicate)";
        QTest::newRow("the address never got ready") << allocation("10.66.4.20")
                                                     << "\r\nنشانی روی رابط آماده نشد (Tentative)\r\n"
                                                     << "نشانی روی رابط آماده نشد (Tentative)";
        QTest::newRow("an answer we cannot use") << allocation("10.67.1.1") << kOkLine
                                                 << "پاسخِ سرور برای نشانیِ کنسول درست نبود.";
    }

    // The full controller runs with one shareable adapter. Its direct factory is replaced by the
    // PowerShell component on the fake runner, console detection returns nothing, and the
    // allocation request returns the row's allocation. Preferring direct and toggling must fall
    // back: the notice wraps the reason, the plain cable method starts on the same adapter, and no
    // direct sharing is recorded.
    void setUpFailuresReachTheControllersNotice()
    {
        QFETCH(ConsoleAllocation, allocation);
        QFETCH(QString, output);
        QFETCH(QString, reason);
        test::DirectRig rig;
        test::FakeRunner fake;
        fake.on("powershell", kSetUp, CommandResult{0, output});
        fake.on("powershell", kTearDown, CommandResult{0, "ok"});

        test::SharingScript script(rig.values);
        script.adapters = {ShareableAdapter{kAdapter, QStringLiteral("Realtek"), true}};
        SharingComponents components = script.components();
        // The factory moves the controller's log sink into the component, so direct log lines go
        // to the controller's log rather than to a test list.
        components.direct = [&](SharingLogSink log) -> std::unique_ptr<DirectSharing> {
            return std::make_unique<PowerShellDirectSharing>(fake.runner(), std::move(log), rig.services(), kProgram);
        };
        WindowActivity activity(nullptr);
        ConsoleDetector detector([](QString) -> QCoro::Task<QList<DetectedConsole>> { co_return QList<DetectedConsole>(); },
                                 rig.values, activity);
        QStringList log;
        ConsoleSharing sharing(components, [&](const QString& line) { log << line; }, rig.file, rig.journal, detector,
                               rig.values, activity);
        SharingInputs inputs;
        inputs.connected = true;
        inputs.nameServer = std::make_shared<test::ScriptedNameServer>();
        inputs.requestConsoleAllocation = [allocation](std::optional<QString>) -> QCoro::Task<ConsoleAllocation> {
            co_return allocation;
        };
        inputs.releaseConsoleAllocation = []() -> QCoro::Task<> { co_return; };
        sharing.setInputs(inputs);
        sharing.open();
        // The toggle comes only after the refresh started by open has finished, so it acts on the
        // scripted adapter list.
        QVERIFY(test::waitUntil([&] { return !sharing.refreshing(); }));
        sharing.setPreferDirect(true);
        QVERIFY(test::runVoidTask(sharing.toggle()));

        // The reason sits inside the fixed localized frame that states the plain method was used.
        QCOMPARE(sharing.noticeText(), QStringLiteral("اشتراکِ مستقیم نشد (") + reason + QStringLiteral(")؛ همان روشِ معمولی بهکار رفت."));
        QVERIFY(script.called(QStringLiteral("startCableIcs ") + kAdapter)); // the plain method runs
        QVERIFY(!rig.values.currentDirect());
        sharing.close();
    }
};

// Runs every private slot as a test under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(DirectSharingTest)
#include "direct_sharing_test.moc"
