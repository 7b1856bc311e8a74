// The console page model against a scripted source: it opens the source while shown and
// closes it when hidden or gone, follows every state change, lets only the controls act
// that the rules allow, and copies values with ASCII digits behind a 4-second message.
#include "app/notices.h"
#include "support/scripted_console_source.h"
#include "ui/console/console_screen_model.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

using namespace velmora;
namespace states = velmora::test::console_states;

// Drives ConsoleScreenModel against test::ScriptedConsoleSource. The source's calls list records
// each request the model forwards as a string such as open or selectMode wifi, so every test
// checks both what reached the source and what the model exposes.
class ConsoleScreenModelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void opensWhileShownAndClosesWhenHiddenOrGone()
    {
        // The source is declared outside the inner block so it outlives the model and can still be
        // read after the model's destructor has run.
        test::ScriptedConsoleSource source;
        {
            ConsoleScreenModel model;
            model.setSource(&source);
            // Handing a source over while the page is hidden must not open it.
            QVERIFY(source.calls.isEmpty());
            model.setShown(true);
            // A repeated setShown(true) is ignored, so the list holds a single open.
            model.setShown(true);
            QCOMPARE(source.calls, QStringList{"open"});
            model.setShown(false);
            QCOMPARE(source.calls, (QStringList{"open", "close"}));
            // The model is left shown when the block ends, so the fourth entry, close, comes from
            // destroying the model.
            model.setShown(true);
        }
        QCOMPARE(source.calls, (QStringList{"open", "close", "open", "close"}));
    }

    // Replacing the source while shown closes the old one before the new one is opened, and the
    // new one opens without another setShown call.
    void aSourceHandedWhileShownIsOpened()
    {
        test::ScriptedConsoleSource first;
        test::ScriptedConsoleSource second;
        ConsoleScreenModel model;
        model.setShown(true);
        model.setSource(&first);
        model.setSource(&second);
        QCOMPARE(first.calls, (QStringList{"open", "close"}));
        QCOMPARE(second.calls, QStringList{"open"});
    }

    void followsTheSourcesState()
    {
        test::ScriptedConsoleSource source;
        source.setState(states::idleCable());
        ConsoleScreenModel model;
        model.setSource(&source);
        QCOMPARE(model.statusText(), QStringLiteral("کنسول را با کابل به این کامپیوتر وصل کن"));
        QVERIFY(!model.manualShown());

        // The spy is attached after setSource, so it counts only the state changes that follow.
        QSignalSpy changed(&model, &ConsoleScreenModel::changed);
        source.setState(states::runningPlain());
        QCOMPARE(changed.count(), 1);
        QVERIFY(model.running());
        QCOMPARE(model.title(), QStringLiteral("PlayStation"));
        // Index 3 is the DNS row of the five manual rows; its shown text carries Persian digits
        // while value keeps the ASCII form that gets copied.
        const QVariantMap dns = model.manualRows().at(3).toMap();
        QCOMPARE(dns.value("label").toString(), QStringLiteral("DNS"));
        QCOMPARE(dns.value("shown").toString(), QStringLiteral("۱۹۲.۱۶۸.۱۳۷.۱"));
        QCOMPARE(dns.value("value").toString(), QStringLiteral("192.168.137.1"));

        // An equal state emits nothing, so the count stays at 1.
        source.setState(states::runningPlain()); // the same state again
        QCOMPARE(changed.count(), 1);
    }

    void whileSharingRunsOnlyTheSwitchAndTheCopyButtonsAct()
    {
        test::ScriptedConsoleSource source;
        source.setState(states::runningPlain());
        ConsoleScreenModel model;
        model.setSource(&source);
        // While sharing runs, these four calls are dropped by the model; calls stays empty until
        // toggle, which is still forwarded because the switch stays enabled while running.
        model.chooseMode(QStringLiteral("wifi"));
        model.chooseAdapter(QStringLiteral("Ethernet 2"));
        model.setPreferDirect(true);
        model.setPreferWinNat(true);
        QVERIFY(source.calls.isEmpty());
        model.toggle();
        QCOMPARE(source.calls, QStringList{"toggle"});
        // Every chip reports enabled false while running.
        for (const QVariant& chip : model.chips())
            QVERIFY(!chip.toMap().value("enabled").toBool());
        QVERIFY(!model.editable());
    }

    void idleControlsReachTheSource()
    {
        test::ScriptedConsoleSource source;
        source.setState(states::idleCable());
        ConsoleScreenModel model;
        model.setSource(&source);
        // Choosing the mode that is already selected forwards nothing, so the list starts with the
        // wifi choice.
        model.chooseMode(QStringLiteral("cable")); // already selected
        model.chooseMode(QStringLiteral("wifi"));
        model.chooseAdapter(QStringLiteral("Ethernet 2"));
        model.setPreferDirect(true);
        model.setPreferWinNat(true);
        model.refresh();
        model.toggle();
        // Each allowed call reaches the source once, in call order, with booleans written as true.
        QCOMPARE(source.calls, (QStringList{"selectMode wifi", "selectAdapter Ethernet 2", "setPreferDirect true",
                                            "setPreferWinNat true", "refresh", "toggle"}));
    }

    void aDisabledSwitchIgnoresItsToggle_data()
    {
        // Each row disables the switch a different way: one operation in flight with the
        // connection on, or no operation with the connection off.
        QTest::addColumn<int>("inFlight");
        QTest::addColumn<bool>("connected");
        QTest::newRow("an operation elsewhere") << 1 << true;
        QTest::newRow("connection off") << 0 << false;
    }

    void aDisabledSwitchIgnoresItsToggle()
    {
        QFETCH(int, inFlight);
        QFETCH(bool, connected);
        test::ScriptedConsoleSource source;
        ConsoleScreenState state = states::idleCable();
        state.operationsInFlight = inFlight;
        state.connected = connected;
        source.setState(state);
        ConsoleScreenModel model;
        model.setSource(&source);
        QVERIFY(!model.switchEnabled());
        model.toggle();
        // toggle is swallowed before it reaches the source.
        QVERIFY(source.calls.isEmpty());
        // Both method rows stay shown and changeable.
        QVERIFY(model.directRowShown());
        model.setPreferWinNat(true);
        QCOMPARE(source.calls, QStringList{"setPreferWinNat true"});
    }

    void copyPutsAsciiDigitsOnTheClipboardAndTellsFor4Seconds()
    {
        test::ScriptedConsoleSource source;
        source.setState(states::runningHotspot());
        ConsoleScreenModel model;
        model.setSource(&source);
        // Row 1 of the hotspot rows is the passphrase; its shown text has Persian digits.
        const QVariantMap passphrase = model.hotspotRows().at(1).toMap();
        QCOMPARE(passphrase.value("shown").toString(), QStringLiteral("kart۹۳۵۷"));

        // Notices is a singleton, so the spy listens on Notices::instance(); argument 0 of posted
        // is the text and argument 1 the duration in milliseconds, 4000 here.
        QSignalSpy posted(&Notices::instance(), &Notices::posted);
        model.copy(passphrase.value("label").toString(), passphrase.value("value").toString());
        // The clipboard receives the ASCII value, kart9357, not the shown text.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kart9357"));
        QCOMPARE(posted.count(), 1);
        QCOMPARE(posted.at(0).at(0).toString(), QStringLiteral("رمز عبور کپی شد."));
        QCOMPARE(posted.at(0).at(1).toInt(), 4000);
    }

    void aLoadingRowHasNothingToCopy()
    {
        test::ScriptedConsoleSource source;
        ConsoleScreenState state = states::runningPlain();
        // With no DNS value and DNS starting, row 3 is marked loading and its value is empty, so
        // copy has nothing to post.
        state.consoleDns.reset();
        state.dnsStarting = true;
        source.setState(state);
        ConsoleScreenModel model;
        model.setSource(&source);
        const QVariantMap dns = model.manualRows().at(3).toMap();
        QVERIFY(dns.value("loading").toBool());
        QSignalSpy posted(&Notices::instance(), &Notices::posted);
        model.copy(dns.value("label").toString(), dns.value("value").toString());
        QCOMPARE(posted.count(), 0);
        // While its DNS starts, the switch is disabled even though sharing runs.
        QVERIFY(!model.switchEnabled());
    }
};

// QTEST_MAIN builds an application object with a GUI, which the clipboard test needs, unlike the
// rules test's QTEST_GUILESS_MAIN.
QTEST_MAIN(ConsoleScreenModelTest)
#include "console_screen_model_test.moc"
