// The connect orb in each of its looks and the latency chart card, rendered to PNG.
#include "latency/ping_quality.h"
#include "support/qml_render.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QQuickItem>
#include <QTest>

using namespace velmora;

namespace {
// One orb look: state is passed as a plain number, latency and jitter as QML literal text
// ("undefined", "null" or a number), so the orb gets the matching JavaScript value.
struct OrbCase
{
    const char* caption;
    int state;
    const char* latency;
    const char* jitter;
    bool historyEmpty;
    bool tappable;
};

// Every look of the orb side by side, each with a small caption under it.
QByteArray orbSheet(int size)
{
    // Nine cases fill a three-by-three grid: off with and without a tap handler, connecting,
    // disconnecting, three connected latencies, and connected with null readings with and without
    // history.
    const OrbCase cases[] = {
        {"off", 0, "undefined", "undefined", true, true},
        {"off, no handler", 0, "undefined", "undefined", true, false},
        {"connecting", 1, "undefined", "undefined", true, true},
        {"disconnecting", 3, "undefined", "undefined", false, false},
        {"on 24 ms", 2, "24", "2", false, false},
        {"on 95 ms", 2, "95", "12", false, false},
        {"on 1250 ms", 2, "1250", "undefined", false, false},
        {"on, measuring", 2, "null", "null", true, false},
        {"on, no answer", 2, "null", "null", false, false},
    };
    QString items;
    for (const OrbCase& c : cases) {
        // After size and state fill %1 and %2, the five strings fill %3 to %7, with the caption
        // last.
        items += QStringLiteral(R"(
        Column {
            spacing: 6
            ConnectOrb { size: %1; orbState: %2; latency: %3; jitter: %4; historyEmpty: %5; tappable: %6 }
            Text { anchors.horizontalCenter: parent.horizontalCenter; text: "%7"; color: "#81818C"; font.pixelSize: 12 }
        })")
                     .arg(size)
                     .arg(c.state)
                     .arg(QString::fromLatin1(c.latency), QString::fromLatin1(c.jitter), c.historyEmpty ? "true" : "false",
                          c.tappable ? "true" : "false", QString::fromLatin1(c.caption));
    }
    // Margins and column spacing are a third of the orb size and row spacing a fifth: at 240 that
    // is 80 and 48, and three 240 px orbs with two gaps and two margins make 720 + 160 + 160 =
    // 1040, the render width; at 180 the same sum gives 780.
    return QStringLiteral(R"(
import QtQuick
import Velmora
Item {
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true
    Rectangle { anchors.fill: parent; color: "#08090B" }
    Grid {
        anchors.fill: parent
        anchors.margins: %1
        columns: 3
        columnSpacing: %1
        rowSpacing: %2
        %3
    }
})")
        .arg(size / 3)
        .arg(size / 5)
        .arg(items)
        .toUtf8();
}

QByteArray cardSheet()
{
    // Six charts: a history with gaps, a flat one, a rising one ending in a gap, one answered
    // sample between two gaps, and two expanded cards of fixed height, the last holding a single
    // sample.
    return QByteArrayLiteral(R"(
import QtQuick
import Velmora
Item {
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true
    Rectangle { anchors.fill: parent; color: "#08090B" }
    Row {
        x: 24; y: 24
        spacing: 24
        Column {
            spacing: 20
            width: 380
            LatencyChartCard {
                width: parent.width
                history: [38, 41, 40, 44, null, 47, 52, 49, 45, 43, 46, 61, 58, 50, null, null, 47, 44, 42, 45, 48, 43]
            }
            LatencyChartCard {
                width: parent.width
                history: [30, 31, 30, 32, 31, 30, 30, 31, 32, 31, 30, 31]
            }
            LatencyChartCard {
                width: parent.width
                history: [70, 82, 95, 120, 160, 148, 131, 170, 155, 162, null]
            }
            LatencyChartCard {
                width: parent.width
                history: [null, 42, null]
            }
        }
        Column {
            spacing: 20
            width: 460
            LatencyChartCard {
                width: parent.width
                height: 260
                expanded: true
                history: [38, 41, 40, 44, null, 47, 52, 49, 45, 43, 46, 61, 58, 50, null, null, 47, 44, 42, 45, 48, 43, 40, 39, 41, 44, 46, 45, 43, null]
            }
            LatencyChartCard {
                width: parent.width
                height: 200
                expanded: true
                history: [55]
            }
        }
    }
})");
}

// Visits every pixel of the render and counts those the predicate accepts.
int countPixels(const QImage& image, const std::function<bool(QColor)>& match)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += match(image.pixelColor(x, y)) ? 1 : 0;
    return count;
}

// Accepts a colour within 13 of the wanted one on each channel.
std::function<bool(QColor)> near(const QColor& want)
{
    return [want](QColor c) {
        return qAbs(c.red() - want.red()) < 14 && qAbs(c.green() - want.green()) < 14 && qAbs(c.blue() - want.blue()) < 14;
    };
}
}

class HomeOrbRenderTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void orbStates()
    {
        // The 1040 px square worked out in orbSheet.
        const QImage image = test::renderQml(orbSheet(240), QSize(1040, 1040), "orb-states-240", {}, 1300);
        QVERIFY(!image.isNull());
        // The full-strength quality colours of the ring and numbers are there.
        for (PingQuality q : {PingQuality::excellent, PingQuality::fair, PingQuality::poor})
            QVERIFY2(countPixels(image, near(pingQualityColor(q))) > 300, qPrintable(pingQualityLabel(q)));
    }

    void orbStatesSmall()
    {
        // The 180 px sheet at the 780 px width the same layout sum gives.
        QVERIFY(!test::renderQml(orbSheet(180), QSize(780, 800), "orb-states-180", {}, 1300).isNull());
    }

    void orbOnItsOwn()
    {
        const QByteArray qml = R"(
import QtQuick
import Velmora
Item {
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true
    Rectangle { anchors.fill: parent; color: "#08090B" }
    ConnectOrb { anchors.centerIn: parent; size: 260; orbState: 2; latency: 42; jitter: 3; historyEmpty: false }
})";
        QVERIFY(!test::renderQml(qml, QSize(520, 480), "orb-on-42", {}, 1300).isNull());
    }

    void chartCards()
    {
        const QImage image = test::renderQml(cardSheet(), QSize(912, 640), "latency-chart-cards", {}, 500);
        QVERIFY(!image.isNull());
    }

    // A screen reader hears the summary; without a scale the placeholder stands in the chart's place.
    void chartCardForScreenReaders()
    {
        const QByteArray qml = R"(
import QtQuick
import Velmora
Column {
    LatencyChartCard { objectName: "chart"; width: 360; history: [40, 42, 45, 41, 44, 43, 40, 48, 46, null] }
    LatencyChartCard { objectName: "empty"; width: 360; history: [null, 42] }
})";
        // Each starts as the opposite of what the test expects, so an item that is never found
        // fails its check.
        QString name;
        bool chartShown = true;
        bool placeholderShown = false;
        const auto inspect = [&](QQuickItem* root) {
            auto* chart = root->findChild<QQuickItem*>("chart");
            // The chart card's accessible name is what a screen reader announces.
            name = QAccessible::queryAccessibleInterface(chart)->text(QAccessible::Name);
            auto* empty = root->findChild<QQuickItem*>("empty");
            // Searches the empty card's descendants for the chart item class and for the
            // placeholder by its exact text.
            for (QQuickItem* item : empty->findChildren<QQuickItem*>()) {
                if (item->inherits("velmora::LatencyChartItem"))
                    chartShown = item->isVisible();
                if (item->property("text").toString() == QStringLiteral("نمودار با چند نمونهی بعدی کشیده میشود"))
                    placeholderShown = item->isVisible();
            }
        };
        QVERIFY(!test::renderQml(qml, QSize(360, 400), "latency-chart-card-a11y", {}, 100, inspect).isNull());
        // The expected name carries this history's numbers in Persian digits: latest answered
        // sample 46, range 40 to 48, and one unanswered sample of ten.
        QCOMPARE(name, QStringLiteral("نمودار تأخیر شبکه، اکنون ۴۶ میلیثانیه، از ۴۰ تا ۴۸ میلیثانیه، ۱ نوبت از ۱۰ بیجواب"));
        // [null, 42] has one answered sample, so the chart item is hidden and the placeholder
        // shown.
        QVERIFY(!chartShown);
        QVERIFY(placeholderShown);
    }
};

int main(int argc, char** argv)
{
    // Render setup runs before the QGuiApplication is created.
    test::prepareQmlRendering();
    QGuiApplication app(argc, argv);
    HomeOrbRenderTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "home_orb_render_test.moc"
