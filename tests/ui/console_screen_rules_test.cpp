// The console screen's rules over its state: the status text, the main switch, the chips,
// what shows and what can be changed while sharing runs, and the values to type.
#include "support/scripted_console_source.h"
#include "ui/console/console_screen_rules.h"

#include <QTest>
#include <functional>

using namespace velmora;
namespace states = velmora::test::console_states;
namespace cs = velmora::console_screen;

// Registers the state type with Qt's meta-type system so it can serve as a QTest data column and
// be fetched with QFETCH.
Q_DECLARE_METATYPE(velmora::ConsoleScreenState)

namespace {
using Change = std::function<void(ConsoleScreenState&)>;

// Takes the state by value, applies the change to that copy and returns it, so one expression
// yields a variant while the base state from the states factories stays untouched for later rows.
ConsoleScreenState with(ConsoleScreenState s, const Change& change)
{
    change(s);
    return s;
}

// The two detected consoles share one address and differ only in their hardware address, so the
// different titles in title_data come from that address alone; kUnknown yields the generic title.
const DetectedConsole kXbox{QStringLiteral("192.168.137.10"), QStringLiteral("7c-1e-52-aa-bb-cc")};
const DetectedConsole kUnknown{QStringLiteral("192.168.137.10"), QStringLiteral("02-00-00-00-00-01")};

// The idle cable state with the connection turned off, reused as the base for several rows.
ConsoleScreenState disconnectedIdle()
{
    return with(states::idleCable(), [](auto& s) { s.connected = false; });
}
}

class ConsoleScreenRulesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rows fix the order in which the status is chosen: busy comes first, split into starting
    // or stopping by whether sharing runs; then running, split by mode and by a detected console;
    // then connection off; then the idle text for the mode.
    void statusText_data()
    {
        QTest::addColumn<ConsoleScreenState>("state");
        QTest::addColumn<QString>("text");
        QTest::newRow("starting") << with(states::idleCable(), [](auto& s) { s.busy = true; }) << "در حال روشن کردن…";
        // The same busy flag gives the stopping text because the base state is running.
        QTest::newRow("stopping") << with(states::runningPlain(), [](auto& s) { s.busy = true; }) << "در حال خاموش کردن…";
        QTest::newRow("cable runs, no console yet")
            << with(states::runningPlain(), [](auto& s) { s.detectedConsole.reset(); }) << "روشن است — منتظرِ کنسول";
        QTest::newRow("hotspot runs, no console yet") << states::runningHotspot() << "روشن است — کنسول را به این Wi-Fi وصل کن";
        QTest::newRow("console on the cable")
            << states::runningPlain() << "وصل از کابل — بازیهای کنسول هم از Velmora میروند";
        QTest::newRow("console on the hotspot")
            << with(states::runningHotspot(), [](auto& s) { s.detectedConsole = kXbox; })
            << "وصل از هاتاسپات — بازیهای کنسول هم از Velmora میروند";
        // While running, a lost connection does not replace the running text; only the missing
        // console shows.
        QTest::newRow("running wins over a lost connection")
            << with(states::runningPlain(), [](auto& s) { s.connected = false; s.detectedConsole.reset(); })
            << "روشن است — منتظرِ کنسول";
        // With nothing running, connection off wins over the mode, as the next row checks for
        // hotspot mode.
        QTest::newRow("connection off, nothing runs") << disconnectedIdle() << "اول از خانه اتصال را روشن کن";
        QTest::newRow("connection off in hotspot mode")
            << with(disconnectedIdle(), [](auto& s) { s.mode = SharingMode::wifi; }) << "اول از خانه اتصال را روشن کن";
        QTest::newRow("idle cable") << states::idleCable() << "کنسول را با کابل به این کامپیوتر وصل کن";
        QTest::newRow("idle hotspot")
            << with(states::idleCable(), [](auto& s) { s.mode = SharingMode::wifi; }) << "هاتاسپات روی خودِ تونل روشن میشود";
        // A console seen while nothing runs is not shown.
        QTest::newRow("idle with a detector value")
            << with(states::idleCable(), [](auto& s) { s.detectedConsole = kXbox; }) << "کنسول را با کابل به این کامپیوتر وصل کن";
    }

    void statusText()
    {
        QFETCH(ConsoleScreenState, state);
        QFETCH(QString, text);
        QCOMPARE(cs::statusText(state), text);
    }

    // A maker name appears only while running with a detected console; idle states keep the
    // generic title even when a console was seen.
    void title_data()
    {
        QTest::addColumn<ConsoleScreenState>("state");
        QTest::addColumn<QString>("title");
        QTest::newRow("idle") << states::idleCable() << "اشتراک با کنسول";
        QTest::newRow("running with a PlayStation") << states::runningPlain() << "PlayStation";
        QTest::newRow("running with an unknown maker") << with(states::runningPlain(), [](auto& s) { s.detectedConsole = kUnknown; })
                                                       << "کنسول";
        QTest::newRow("detected but not running") << with(states::idleCable(), [](auto& s) { s.detectedConsole = kXbox; })
                                                  << "اشتراک با کنسول";
    }

    void title()
    {
        QFETCH(ConsoleScreenState, state);
        QFETCH(QString, title);
        QCOMPARE(cs::title(state), title);
    }

    // While idle, the switch needs the connection on, no operation in flight and not busy, plus a
    // selected adapter in cable mode only. While running it stays enabled through a lost
    // connection or other operations, but not while busy or while its DNS starts.
    void mainSwitch_data()
    {
        QTest::addColumn<ConsoleScreenState>("state");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("idle cable with an adapter") << states::idleCable() << true;
        // Adapter 1 is the one that is down (see steps_data), so an adapter need not be up for the
        // switch, only selected.
        QTest::newRow("selected adapter not up")
            << with(states::idleCable(), [](auto& s) { s.selectedAdapter = s.adapters.at(1); }) << true;
        QTest::newRow("no adapter selected") << with(states::idleCable(), [](auto& s) { s.selectedAdapter.reset(); }) << false;
        QTest::newRow("hotspot needs no adapter")
            << with(states::idleCable(), [](auto& s) { s.mode = SharingMode::wifi; s.selectedAdapter.reset(); }) << true;
        QTest::newRow("connection off, nothing runs") << disconnectedIdle() << false;
        QTest::newRow("an operation in flight elsewhere")
            << with(states::idleCable(), [](auto& s) { s.operationsInFlight = 1; }) << false;
        QTest::newRow("busy") << with(states::idleCable(), [](auto& s) { s.busy = true; }) << false;
        QTest::newRow("busy while running") << with(states::runningPlain(), [](auto& s) { s.busy = true; }) << false;
        QTest::newRow("running") << states::runningPlain() << true;
        QTest::newRow("running with the connection off")
            << with(states::runningPlain(), [](auto& s) { s.connected = false; }) << true;
        QTest::newRow("running while another operation runs")
            << with(states::runningPlain(), [](auto& s) { s.operationsInFlight = 2; }) << true;
        QTest::newRow("running while its DNS starts")
            << with(states::runningPlain(), [](auto& s) { s.dnsStarting = true; }) << false;
    }

    void mainSwitch()
    {
        QFETCH(ConsoleScreenState, state);
        QFETCH(bool, enabled);
        QCOMPARE(cs::mainSwitchEnabled(state), enabled);
    }

    // There are always two chips, cable then hotspot, with selected following the mode. Both are
    // disabled while running or busy; the hotspot chip is also disabled, with a tooltip, when the
    // computer has no hotspot. chipActs is true only for an enabled chip that is not already
    // selected.
    void chips_data()
    {
        QTest::addColumn<ConsoleScreenState>("state");
        QTest::addColumn<bool>("cableEnabled");
        QTest::addColumn<bool>("hotspotEnabled");
        QTest::addColumn<QString>("hotspotTooltip");
        QTest::addColumn<bool>("cableActs");
        QTest::addColumn<bool>("hotspotActs");
        // Cable does not act here because it is already the selected mode.
        QTest::newRow("idle cable") << states::idleCable() << true << true << "" << false << true;
        QTest::newRow("idle hotspot") << with(states::idleCable(), [](auto& s) { s.mode = SharingMode::wifi; })
                                      << true << true << "" << true << false;
        QTest::newRow("no hotspot on this computer")
            << with(states::idleCable(), [](auto& s) { s.hotspotAvailable = false; })
            << true << false << "این سیستم Hotspot ندارد" << false << false;
        QTest::newRow("running") << states::runningPlain() << false << false << "" << false << false;
        QTest::newRow("busy") << with(states::idleCable(), [](auto& s) { s.busy = true; }) << false << false << "" << false << false;
    }

    void chips()
    {
        QFETCH(ConsoleScreenState, state);
        QFETCH(bool, cableEnabled);
        QFETCH(bool, hotspotEnabled);
        QFETCH(QString, hotspotTooltip);
        QFETCH(bool, cableActs);
        QFETCH(bool, hotspotActs);
        const QList<cs::Chip> chips = cs::chips(state);
        QCOMPARE(chips.size(), 2);
        QCOMPARE(chips[0].label, QStringLiteral("کابل"));
        QCOMPARE(chips[1].label, QStringLiteral("هاتاسپات"));
        QCOMPARE(chips[0].selected, state.mode == SharingMode::cable);
        QCOMPARE(chips[1].selected, state.mode == SharingMode::wifi);
        QCOMPARE(chips[0].enabled, cableEnabled);
        QCOMPARE(chips[1].enabled, hotspotEnabled);
        QCOMPARE(chips[1].tooltip, hotspotTooltip);
        QVERIFY(chips[0].tooltip.isEmpty());
        QCOMPARE(cs::chipActs(state, SharingMode::cable), cableActs);
        QCOMPARE(cs::chipActs(state, SharingMode::wifi), hotspotActs);
    }

    // Which blocks show and whether the choices can be changed.
    void blocks_data()
    {
        // The seven bool columns line up with the seven predicates checked in blocks(), in the
        // same order.
        QTest::addColumn<ConsoleScreenState>("state");
        QTest::addColumn<bool>("methods");
        QTest::addColumn<bool>("directRow");
        QTest::addColumn<bool>("editable");
        QTest::addColumn<bool>("adapters");
        QTest::addColumn<bool>("refresh");
        QTest::addColumn<bool>("hotspot");
        QTest::addColumn<bool>("manual");
        QTest::newRow("connection off, nothing runs") << disconnectedIdle() << true << true << true << true << true << false << false;
        QTest::newRow("before sign-in")
            << with(disconnectedIdle(), [](auto& s) { s.allocationOffered = false; }) << true << false << true << true << true << false
            << false;
        // Running keeps the blocks shown but makes the idle choices uneditable; the manual values
        // appear only while sharing runs.
        QTest::newRow("plain sharing runs") << states::runningPlain() << true << true << false << true << true << false << true;
        QTest::newRow("starting") << with(states::idleCable(), [](auto& s) { s.busy = true; })
                                  << true << true << false << true << false << false << false;
        // Refreshing disables refresh but leaves editing on, whereas busy disables both.
        QTest::newRow("refreshing") << with(states::idleCable(), [](auto& s) { s.refreshing = true; })
                                    << true << true << true << true << false << false << false;
        // Hotspot mode hides the method rows, the direct row and the adapter list, and shows the
        // hotspot block instead.
        QTest::newRow("hotspot mode") << with(states::idleCable(), [](auto& s) { s.mode = SharingMode::wifi; })
                                      << false << false << true << false << true << false << false;
        QTest::newRow("hotspot runs") << states::runningHotspot() << false << false << false << false << true << true << true;
    }

    void blocks()
    {
        QFETCH(ConsoleScreenState, state);
        QFETCH(bool, methods);
        QFETCH(bool, directRow);
        QFETCH(bool, editable);
        QFETCH(bool, adapters);
        QFETCH(bool, refresh);
        QFETCH(bool, hotspot);
        QFETCH(bool, manual);
        QCOMPARE(cs::methodsShown(state), methods);
        QCOMPARE(cs::directRowShown(state), directRow);
        QCOMPARE(cs::idleEditable(state), editable);
        QCOMPARE(cs::adaptersShown(state), adapters);
        QCOMPARE(cs::refreshEnabled(state), refresh);
        QCOMPARE(cs::hotspotShown(state), hotspot);
        QCOMPARE(cs::manualShown(state), manual);
    }

    // Steps are always three and labelled by mode. In these rows the first is done when the
    // selected adapter is up (cable) or the hotspot runs, the second when a console was detected,
    // and the third when the connection is also on.
    void steps_data()
    {
        QTest::addColumn<ConsoleScreenState>("state");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QList<bool>>("done");
        const QStringList cable{"کابل وصل شد", "کنسول نشانی گرفت", "اینترنت از تونل"};
        const QStringList wifi{"هاتاسپات روشن شد", "کنسول نشانی گرفت", "اینترنت از تونل"};
        QTest::newRow("idle, adapter up") << states::idleCable() << cable << QList<bool>{true, false, false};
        QTest::newRow("idle, adapter down") << with(states::idleCable(), [](auto& s) { s.selectedAdapter = s.adapters.at(1); })
                                            << cable << QList<bool>{false, false, false};
        QTest::newRow("console on the cable") << states::runningPlain() << cable << QList<bool>{true, true, true};
        QTest::newRow("console, connection lost") << with(states::runningPlain(), [](auto& s) { s.connected = false; })
                                                  << cable << QList<bool>{true, true, false};
        QTest::newRow("idle hotspot") << with(states::idleCable(), [](auto& s) { s.mode = SharingMode::wifi; })
                                      << wifi << QList<bool>{false, false, false};
        // The hotspot runs, but no console is detected in this state, so only the first step is
        // done.
        QTest::newRow("hotspot runs") << states::runningHotspot() << wifi << QList<bool>{true, false, false};
    }

    void steps()
    {
        QFETCH(ConsoleScreenState, state);
        QFETCH(QStringList, labels);
        QFETCH(QList<bool>, done);
        const QList<cs::Step> steps = cs::steps(state);
        QCOMPARE(steps.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(steps[i].label, labels[i]);
            QCOMPARE(steps[i].done, done[i]);
        }
    }

    // The notice line shows only in cable mode; an error shows in either mode. The hotspot warning
    // appears only in hotspot mode when another hotspot is on and ours is not running.
    void lines_data()
    {
        QTest::addColumn<ConsoleScreenState>("state");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("hotspotWarning");
        const QString fallBack = "اشتراکِ مستقیم نشد (اتصالی برقرار نیست.)؛ همان روشِ معمولی بهکار رفت.";
        QTest::newRow("nothing") << states::idleCable() << "" << "" << false;
        QTest::newRow("notice on the cable") << with(states::runningPlain(), [&](auto& s) { s.notice = fallBack; })
                                             << fallBack << "" << false;
        QTest::newRow("notice hidden in hotspot mode")
            << with(states::idleCable(), [&](auto& s) { s.mode = SharingMode::wifi; s.notice = fallBack; }) << "" << "" << false;
        QTest::newRow("error in either mode")
            << with(states::idleCable(), [](auto& s) { s.mode = SharingMode::wifi; s.error = QStringLiteral("کابلِ کنسول وصل نیست (adapter-down)"); })
            << "" << "کابلِ کنسول وصل نیست (adapter-down)" << false;
        QTest::newRow("hotspot on elsewhere")
            << with(states::idleCable(), [](auto& s) { s.mode = SharingMode::wifi; s.hotspotOnElsewhere = true; }) << "" << "" << true;
        QTest::newRow("hotspot on elsewhere, cable mode")
            << with(states::idleCable(), [](auto& s) { s.hotspotOnElsewhere = true; }) << "" << "" << false;
        QTest::newRow("our hotspot runs")
            << with(states::runningHotspot(), [](auto& s) { s.hotspotOnElsewhere = true; }) << "" << "" << false;
    }

    void lines()
    {
        QFETCH(ConsoleScreenState, state);
        QFETCH(QString, notice);
        QFETCH(QString, error);
        QFETCH(bool, hotspotWarning);
        // value_or(QString()) turns an absent line into an empty string, so the empty expected
        // value in a row means no line.
        QCOMPARE(cs::noticeLine(state).value_or(QString()), notice);
        QCOMPARE(cs::errorLine(state).value_or(QString()), error);
        QCOMPARE(cs::hotspotWarning(state).has_value(), hotspotWarning);
        if (hotspotWarning)
            QVERIFY(cs::hotspotWarning(state)->startsWith(QStringLiteral("Hotspot ویندوز همین حالا روشن است")));
    }

    // Reading is reported only while refreshing with an empty list; the empty text appears only
    // when the list is empty and no refresh is running, so each state gets at most one of the two.
    void adapterList_data()
    {
        QTest::addColumn<ConsoleScreenState>("state");
        QTest::addColumn<bool>("reading");
        QTest::addColumn<bool>("empty");
        QTest::newRow("listed") << states::idleCable() << false << false;
        QTest::newRow("reading the first time")
            << with(states::idleCable(), [](auto& s) { s.adapters.clear(); s.selectedAdapter.reset(); s.refreshing = true; }) << true << false;
        // An existing list stays listed during a reread, so reading is false.
        QTest::newRow("rereading a list") << with(states::idleCable(), [](auto& s) { s.refreshing = true; }) << false << false;
        QTest::newRow("none found") << with(states::idleCable(), [](auto& s) { s.adapters.clear(); s.selectedAdapter.reset(); })
                                    << false << true;
    }

    void adapterList()
    {
        QFETCH(ConsoleScreenState, state);
        QFETCH(bool, reading);
        QFETCH(bool, empty);
        QCOMPARE(cs::adaptersReading(state), reading);
        QCOMPARE(cs::adaptersEmptyText(state).has_value(), empty);
        if (empty)
            QCOMPARE(*cs::adaptersEmptyText(state), QStringLiteral("کارت شبکهای پیدا نشد. کابل را وصل کن و «بهروزرسانی فهرست» را بزن."));
    }

    // The manual rows always come in the same five-label order, with MTU 1384 in every row. The
    // address row is emphasised only for direct sharing, while DNS and MTU always are. DNS is
    // empty and loading while it starts.
    void manualRows_data()
    {
        QTest::addColumn<ConsoleScreenState>("state");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<bool>("addressEmphasised");
        QTest::addColumn<bool>("dnsLoading");
        QTest::addColumn<bool>("nameServerWarning");
        QTest::newRow("plain sharing") << states::runningPlain()
                                       << QStringList{"192.168.137.10", "255.255.255.0", "192.168.137.1", "192.168.137.1", "1384"}
                                       << false << false << false;
        QTest::newRow("direct sharing") << states::runningDirectMoved()
                                        << QStringList{"10.66.12.34", "255.255.0.0", "10.66.0.1", "10.66.0.1", "1384"}
                                        << true << false << false;
        QTest::newRow("the second DNS address") << with(states::runningPlain(), [](auto& s) { s.consoleDns = QStringLiteral("192.168.137.2"); })
                                                << QStringList{"192.168.137.10", "255.255.255.0", "192.168.137.1", "192.168.137.2", "1384"}
                                                << false << false << false;
        QTest::newRow("DNS starting") << with(states::runningPlain(), [](auto& s) { s.consoleDns.reset(); s.dnsStarting = true; })
                                      << QStringList{"192.168.137.10", "255.255.255.0", "192.168.137.1", "", "1384"}
                                      << false << true << false;
        QTest::newRow("hotspot adapter not found")
            << with(states::runningHotspot(), [](auto& s) { s.hotspot->adapter.reset(); s.consoleDns.reset(); })
            << QStringList{"192.168.137.10", "255.255.255.0", "192.168.137.1", "192.168.137.1", "1384"} << false << false << true;
        QTest::newRow("no DNS and no name server")
            << with(states::runningHotspot(), [](auto& s) { s.consoleDns.reset(); s.nameServerGiven = false; })
            << QStringList{"192.168.137.10", "255.255.255.0", "192.168.137.1", "192.168.137.1", "1384"} << false << false << false;
    }

    void manualRows()
    {
        QFETCH(ConsoleScreenState, state);
        QFETCH(QStringList, values);
        QFETCH(bool, addressEmphasised);
        QFETCH(bool, dnsLoading);
        QFETCH(bool, nameServerWarning);
        const QList<cs::ValueRow> rows = cs::manualRows(state);
        QCOMPARE(rows.size(), 5);
        const QStringList labels{"IP Address", "Subnet Mask", "Gateway", "DNS", "MTU"};
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(rows[i].label, labels[i]);
            QCOMPARE(rows[i].value, values[i]);
        }
        QCOMPARE(rows[0].emphasised, addressEmphasised);
        QVERIFY(!rows[1].emphasised && !rows[2].emphasised);
        // DNS and MTU are the fields typed most often, so both stay emphasised in every state.
        QVERIFY(rows[3].emphasised && rows[4].emphasised);
        QCOMPARE(rows[3].loading, dnsLoading);
        QCOMPARE(cs::nameServerWarning(state).has_value(), nameServerWarning);
    }

    void valuesShowPersianDigitsAndCopyAscii()
    {
        const QList<cs::ValueRow> rows = cs::hotspotRows(states::runningHotspot());
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[1].label, QStringLiteral("رمز عبور"));
        QCOMPARE(rows[1].shown(), QStringLiteral("kart۹۳۵۷"));
        QCOMPARE(rows[1].value, QStringLiteral("kart9357"));
        QCOMPARE(cs::manualRows(states::runningPlain())[0].shown(), QStringLiteral("۱۹۲.۱۶۸.۱۳۷.۱۰"));
        QCOMPARE(cs::copiedMessage(rows[1].label), QStringLiteral("رمز عبور کپی شد."));
    }

    // The moved warning follows directAddressChanged and the attach warning follows
    // directAttachProblem, independently of each other.
    void directWarnings_data()
    {
        QTest::addColumn<ConsoleScreenState>("state");
        QTest::addColumn<bool>("moved");
        QTest::addColumn<bool>("attach");
        QTest::newRow("plain") << states::runningPlain() << false << false;
        QTest::newRow("direct, address changed") << states::runningDirectMoved() << true << false;
        QTest::newRow("direct, not registered")
            << with(states::runningDirectMoved(), [](auto& s) { s.directAddressChanged = false; s.directAttachProblem = true; }) << false << true;
    }

    void directWarnings()
    {
        QFETCH(ConsoleScreenState, state);
        QFETCH(bool, moved);
        QFETCH(bool, attach);
        QCOMPARE(cs::addressChangedWarning(state).has_value(), moved);
        QCOMPARE(cs::attachWarning(state).has_value(), attach);
    }

    // The Xbox line has three variants: one for plain sharing and two advice lines that differ
    // only in whether they name the direct method or WinNAT as the one to turn off.
    void consoleLines_data()
    {
        QTest::addColumn<ConsoleScreenState>("state");
        QTest::addColumn<QString>("xbox");
        QTest::newRow("plain") << states::runningPlain()
                               << "در Xbox فیلد MTU وجود ندارد و خودش همان ۱۳۸۴ را از این کامپیوتر میگیرد؛ فقط IP و DNS را دستی وارد کن.";
        QTest::newRow("direct") << states::runningDirectMoved()
                                << "در Xbox فیلد MTU وجود ندارد؛ IP و DNS را دستی وارد کن. اگر ورود یا دانلودهای بزرگ گیر کرد، اشتراک را متوقف کن و روشِ مستقیم را خاموش کن.";
        QTest::newRow("WinNAT") << with(states::runningPlain(), [](auto& s) { s.winNatShown = true; })
                                << "در Xbox فیلد MTU وجود ندارد؛ IP و DNS را دستی وارد کن. اگر ورود یا دانلودهای بزرگ گیر کرد، اشتراک را متوقف کن و WinNAT را خاموش کن.";
    }

    void consoleLines()
    {
        QFETCH(ConsoleScreenState, state);
        QFETCH(QString, xbox);
        QCOMPARE(cs::xboxLine(state), xbox);
        // The PlayStation line does not depend on the state; only its ending, which names MTU
        // 1384, is checked.
        QVERIFY(cs::playStationLine().endsWith(QStringLiteral("MTU را هم روی ۱۳۸۴.")));
    }

    // A DHCP owner yields a line only in the hotspot state; the same owner with plain cable
    // sharing yields none. The line opens with the owner's name in guillemets.
    void dhcpOwnerLine()
    {
        QVERIFY(!cs::dhcpOwnerLine(with(states::runningPlain(), [](auto& s) { s.dhcpOwner = QStringLiteral("dnsmasq"); })));
        const auto line = cs::dhcpOwnerLine(with(states::runningHotspot(), [](auto& s) { s.dhcpOwner = QStringLiteral("dnsmasq"); }));
        QVERIFY(line);
        QVERIFY(line->startsWith(QStringLiteral("«dnsmasq» پورت DHCP را گرفته.")));
    }
};

// The rules are pure functions of the state and need no GUI application object.
QTEST_GUILESS_MAIN(ConsoleScreenRulesTest)
#include "console_screen_rules_test.moc"
