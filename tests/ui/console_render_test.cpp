// The console tab rendered in its states, wide and compact, from a scripted source: idle on
// the cable with and without adapters, no hotspot, plain and direct sharing with their
// values, the DNS starting, the notice and error lines, and the hotspot with its network.
// Also walked with the keyboard: every control is reached by Tab, right to left, and acts
// on Enter or Space.
#include "support/qml_render.h"
#include "ui/console/console_screen_rules.h"
#include "support/scripted_console_source.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>
#include <QTextLayout>

using namespace velmora;
namespace states = velmora::test::console_states;

Q_DECLARE_METATYPE(velmora::ConsoleScreenState)

namespace {
const QByteArray kScreen = R"(
import QtQuick
import Velmora
Item {
    id: root
    property ConsoleScreenSource source
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true
    PageBackdrop { anchors.fill: parent }
    ConsoleScreen {
        anchors.fill: parent
        source: root.source
        compact: root.width < 700
    }
})";

const QSize kWide(1180, 900);
const QSize kCompact(460, 1300);

int countPixels(const QImage& image, const std::function<bool(QColor)>& match, QRect area = {})
{
    if (area.isNull())
        area = image.rect();
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += match(image.pixelColor(x, y)) ? 1 : 0;
    return n;
}

bool isMint(QColor c) { return qAbs(c.red() - 0x38) < 16 && qAbs(c.green() - 0xF5) < 16 && qAbs(c.blue() - 0xB0) < 16; }
bool isAmber(QColor c) { return c.red() > 200 && c.green() > 150 && c.green() < 215 && c.blue() < 110; }
bool isRed(QColor c) { return c.red() > 200 && c.green() < 120 && c.blue() > 90 && c.blue() < 150; }
bool isInk(QColor c) { return qGray(c.rgb()) > 60; }

QString focusName(QQuickWindow* window)
{
    QQuickItem* item = window->activeFocusItem();
    return item ? item->objectName() : QString();
}}

class ConsoleRenderTest : public QObject
{
    Q_OBJECT
    test::ScriptedConsoleSource m_source;

    QVariantMap properties() { return {{"source", QVariant::fromValue<QObject*>(&m_source)}}; }

    QImage render(const ConsoleScreenState& state, const QString& name, QSize size,
                  const std::function<void(QQuickItem*)>& prepare = {})
    {
        m_source.setState(state);
        m_source.calls.clear();
        return test::renderQml(kScreen, size, name, properties(), 500, prepare);
    }

    // Both layouts; returns the wide picture.
    QImage renderBoth(const ConsoleScreenState& state, const QString& name)
    {
        const QImage compact = render(state, name + QStringLiteral("-compact"), kCompact);
        if (compact.isNull())
            return {};
        return render(state, name + QStringLiteral("-wide"), kWide);
    }

private Q_SLOTS:
    // Every warning fails, script errors and binding loops first of all.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("."))); }

    void idleCableWithAdapters()
    {
        const QImage image = renderBoth(states::idleCable(), "console-idle-cable");
        QVERIFY(!image.isNull());
        QVERIFY(countPixels(image, isMint) > 150); // the selected chip, the radio mark, the step tick
        QCOMPARE(countPixels(image, isRed), 0);
        QCOMPARE(m_source.calls, (QStringList{"open", "close"})); // shown, then gone
    }

    void idleWithoutAdapters()
    {
        ConsoleScreenState state = states::idleCable();
        state.adapters.clear();
        state.selectedAdapter.reset();
        state.connected = false;
        QVERIFY(!renderBoth(state, "console-idle-no-adapters").isNull());
        state.refreshing = true;
        QVERIFY(!render(state, "console-reading-adapters-wide", kWide).isNull());
    }

    void hotspotUnavailable()
    {
        ConsoleScreenState state = states::idleCable();
        state.hotspotAvailable = false;
        QVERIFY(!renderBoth(state, "console-no-hotspot").isNull());
    }

    void runningPlainSharing()
    {
        const QImage image = renderBoth(states::runningPlain(), "console-running-plain");
        QVERIFY(!image.isNull());
        QVERIFY(countPixels(image, isAmber) > 200); // the emphasised DNS and MTU values
        QVERIFY(countPixels(image, isMint) > 400);  // the switch, the icon, the ticks
    }

    void runningDirectWithAChangedAddress()
    {
        ConsoleScreenState state = states::runningDirectMoved();
        state.detectedConsole = DetectedConsole{QStringLiteral("10.66.12.34"), QStringLiteral("7c-1e-52-aa-bb-cc")};
        const QImage image = renderBoth(state, "console-running-direct");
        QVERIFY(!image.isNull());
        QVERIFY(countPixels(image, isAmber) > 600); // the warning box and three emphasised values
    }

    void dnsStarting()
    {
        ConsoleScreenState state = states::runningPlain();
        state.consoleDns.reset();
        state.dnsStarting = true;
        state.detectedConsole.reset();
        QVERIFY(!renderBoth(state, "console-dns-starting").isNull());
    }

    void noticeAndError()
    {
        ConsoleScreenState state = states::runningPlain();
        state.notice = QStringLiteral("اشتراکِ مستقیم نشد (اتصالی برقرار نیست.)؛ همان روشِ معمولی بهکار رفت.");
        const QImage notice = renderBoth(state, "console-notice");
        QVERIFY(!notice.isNull());

        ConsoleScreenState failed = states::idleCable();
        failed.selectedAdapter = failed.adapters.at(1);
        failed.error = QStringLiteral("کابلِ کنسول وصل نیست (adapter-down)");
        const QImage error = renderBoth(failed, "console-error");
        QVERIFY(!error.isNull());
        QVERIFY(countPixels(error, isRed) > 100);
    }

    void runningHotspot()
    {
        ConsoleScreenState state = states::runningHotspot();
        state.dhcpOwner = QStringLiteral("dnsmasq");
        state.detectedConsole = DetectedConsole{QStringLiteral("192.168.137.10"), QStringLiteral("a8-e3-ee-12-34-56")};
        const QImage image = renderBoth(state, "console-running-hotspot");
        QVERIFY(!image.isNull());
        QVERIFY(countPixels(image, isRed) > 50); // the DHCP owner line

        ConsoleScreenState elsewhere = states::idleCable();
        elsewhere.mode = SharingMode::wifi;
        elsewhere.hotspotOnElsewhere = true;
        QVERIFY(!render(elsewhere, "console-hotspot-elsewhere-wide", kWide).isNull());
    }

    // The PS5 menu path inside the right-to-left line: each step stands to the left of the
    // one before it, so the arrows between them point the way the line is read.
    void thePlayStationPathRunsRightToLeft()
    {
        const QString line = console_screen::playStationLine();
        QTextLayout layout(line, QFont(QStringLiteral("Vazirmatn"), 13));
        QTextOption option;
        option.setTextDirection(Qt::RightToLeft);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine row = layout.createLine();
        row.setLineWidth(4000);
        layout.endLayout();
        const auto xOf = [&](const QString& word) {
            const qsizetype at = line.indexOf(word);
            return row.cursorToX(int(at + word.size() / 2));
        };
        QVERIFY2(xOf(QStringLiteral("Settings")) > xOf(QStringLiteral("Network")), qPrintable(line));
        QVERIFY2(xOf(QStringLiteral("Network")) > xOf(QStringLiteral("Set Up")), qPrintable(line));
    }

    void theColumnIsAtMost1040Wide()
    {
        const QImage image = render(states::runningPlain(), "console-very-wide", QSize(1600, 900));
        QVERIFY(!image.isNull());
        const qreal dpr = image.devicePixelRatio();
        const int margin = int((1600 - 1040) / 2 * dpr) - 4;
        QVERIFY(countPixels(image, isInk, QRect(0, 0, margin, image.height())) == 0);
        QVERIFY(countPixels(image, isInk, QRect(image.width() - margin, 0, margin, image.height())) == 0);
    }

    // Tab walks the controls in reading order (right to left), Space and Enter act.
    void keyboardReachesEveryControl_data()
    {
        QTest::addColumn<ConsoleScreenState>("state");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QStringList>("calls"); // Space on each control in turn
        QTest::newRow("idle cable")
            << states::idleCable()
            << QStringList{"mode-cable", "mode-wifi", "share-toggle", "direct-toggle", "winnat-toggle",
                           "adapter-Ethernet", "adapter-Ethernet 2", "refresh-adapters", "mode-cable"}
            << QStringList{"open", "selectMode wifi", "toggle", "setPreferDirect true", "setPreferWinNat true",
                           "selectAdapter Ethernet", "selectAdapter Ethernet 2", "refresh"};
        // Running: the chips, the methods and the adapters are out of the way.
        QTest::newRow("running plain")
            << states::runningPlain()
            << QStringList{"share-toggle", "refresh-adapters", "copy-IP Address", "copy-Subnet Mask", "copy-Gateway",
                           "copy-DNS", "copy-MTU", "share-toggle"}
            << QStringList{"open", "toggle", "refresh"};
    }

    void keyboardReachesEveryControl()
    {
        QFETCH(ConsoleScreenState, state);
        QFETCH(QStringList, order);
        QFETCH(QStringList, calls);
        QStringList seen;
        render(state, QStringLiteral("console-keyboard"), kWide, [&](QQuickItem* item) {
            QQuickWindow* window = item->window();
            window->requestActivate();
            for (int i = 0; i < order.size(); ++i) {
                QTest::keyClick(window, Qt::Key_Tab);
                seen << focusName(window);
                QTest::keyClick(window, i % 2 ? Qt::Key_Return : Qt::Key_Space);
            }
        });
        QCOMPARE(seen, order);
        QCOMPARE(m_source.calls.mid(0, calls.size()), calls);
    }
};

int main(int argc, char** argv)
{
    test::prepareQmlRendering();
    QGuiApplication app(argc, argv);
    ConsoleRenderTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "console_render_test.moc"
