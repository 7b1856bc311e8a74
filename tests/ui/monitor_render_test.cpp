// The network card and the live cards, rendered to PNG at compact and wide widths in the
// states a user meets: a shaky Wi-Fi with the game measured, a silent modem while the next
// check runs, no internet, the first check, and the live cards from measuring to poor.
#include "latency/ping_quality.h"
#include "support/qml_render.h"
#include "connection/monitor_cards.h"

#include <QGuiApplication>
#include <QTest>

using namespace velmora;

namespace {

// A screen with one property for each card input, so a test fills every card through the
// initial-properties map that screen() builds. It is mirrored for right-to-left text and drawn on
// a dark background.
const QByteArray kScreen = R"(
import QtQuick
import Velmora
Item {
    id: root
    property string statusLine
    property var chip: ({})
    property var linkRow: ({})
    property var advice: ({})
    property var preConnect: ({})
    property bool busy: false
    property var latency: ({})
    property var jitter: ({})
    property var quality: ({})
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true
    Rectangle { anchors.fill: parent; color: "#08090B" }
    Column {
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 16
        NetworkCard {
            width: parent.width
            statusLine: root.statusLine
            chip: root.chip
            linkRow: root.linkRow
            advice: root.advice
            preConnect: root.preConnect
            busy: root.busy
        }
        LiveCards {
            width: parent.width
            latency: root.latency
            jitter: root.jitter
            quality: root.quality
        }
    }
}
)";

LinkCheck checkOf(LinkKind kind, const QString& adapter, std::optional<PingReading> reading)
{
    return LinkCheck{GatewayInfo{QStringLiteral("192.168.1.1"), adapter, kind}, reading};
}

// Each median becomes a four-packet reading of the median, one above, one below and the median
// again; for example, 92 gives {92, 93, 91, 92}.
TargetMeasurement measurement(QList<int> medians, const QString& place)
{
    TargetMeasurement m;
    m.target.address = QStringLiteral("203.0.113.7");
    m.target.place = place;
    for (int ms : medians)
        m.readings << PingReading(4, {ms, ms + 1, ms - 1, ms});
    return m;
}

// Turns one state into the properties kScreen declares. Every card map comes from monitor_cards,
// so the render shows those functions' output, not hand-written maps.
QVariantMap screen(const std::optional<LinkCheck>& check, bool busy, bool completed, const QVariantMap& preConnect,
                   const LivePing& live)
{
    return {
        {"statusLine", monitor_cards::linkStatusLine(check, busy, completed)},
        {"chip", monitor_cards::verdictChip(check)},
        {"linkRow", monitor_cards::linkRow(check)},
        {"advice", monitor_cards::advice(check)},
        {"preConnect", preConnect},
        {"busy", busy},
        {"latency", monitor_cards::latencyCard(live)},
        {"jitter", monitor_cards::jitterCard(live)},
        {"quality", monitor_cards::qualityCard(live)},
    };
}

// Counts the pixels whose red, green and blue each lie within 13 of the target, so near shades
// count along with the exact colour.
int countNear(const QImage& image, QColor target)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += qAbs(c.red() - target.red()) < 14 && qAbs(c.green() - target.green()) < 14
                         && qAbs(c.blue() - target.blue()) < 14
                ? 1
                : 0;
        }
    }
    return count;
}

}

class MonitorRenderTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void shakyWifiWithTheGameMeasured_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("compact") << 380;
        QTest::newRow("wide") << 560;
    }
    void shakyWifiWithTheGameMeasured()
    {
        QFETCH(int, width);
        // Ten pings on Wi-Fi alternating between 9 and 12 ms; the amber counted below is expected
        // to come from this reading.
        const LinkCheck check = checkOf(LinkKind::wifi, "Wi-Fi", PingReading(10, {12, 9, 12, 9, 12, 9, 12, 9, 12, 12}));
        LivePing live;
        // The game reading runs from 44 to 58 ms. The green counted below is whatever
        // pingQualityColor returns for the good grade, not a fixed value.
        live.gameReading(PingReading(4, {44, 58, 46, 47}));
        const QVariantMap preConnect = monitor_cards::preConnectCard(
            QStringLiteral("Skyreach Arena"), true, true, measurement({92, 95, 93, 140}, QStringLiteral("Frankfurt")));
        const QImage image = test::renderQml(kScreen, QSize(width, 440),
                                             QStringLiteral("monitor-shaky-wifi-%1").arg(width),
                                             screen(check, false, true, preConnect, live));
        QVERIFY(!image.isNull());
        // The amber chip, value and advice; the good grade's green bars of the meter.
        const qreal dpr = image.devicePixelRatio();
        const int amber = countNear(image, QColor(0xFF, 0xC5, 0x3D));
        // Thresholds scale with the square of the device pixel ratio, because at ratio 2 the same
        // area holds four times the pixels. The count is printed if the check fails.
        QVERIFY2(amber > 150 * dpr * dpr, qPrintable(QString::number(amber)));
        const int green = countNear(image, pingQualityColor(PingQuality::good));
        QVERIFY2(green > 100 * dpr * dpr, qPrintable(QString::number(green)));
    }

    void silentModemWhileTheNextCheckRuns()
    {
        LivePing live;
        const QVariantMap preConnect =
            monitor_cards::preConnectCard(QStringLiteral("Dustline Rally"), true, false, std::nullopt);
        const QImage image = test::renderQml(kScreen, QSize(380, 440), QStringLiteral("monitor-silent-busy"),
                                             screen(checkOf(LinkKind::cable, "Ethernet", PingReading(3, {})), true,
                                                    true, preConnect, live),
                                             600);
        QVERIFY(!image.isNull());
    }

    void offlineAndPoorLatency()
    {
        LivePing live;
        // Tunnel samples of 150 to 230 ms give the poor latency, and the default LinkCheck with
        // completed true is the offline case whose red this test counts.
        live.tunnelReading(PingReading(4, {150, 190, 230, 180}), false);
        const QImage image = test::renderQml(kScreen, QSize(560, 420), QStringLiteral("monitor-offline-poor"),
                                             screen(LinkCheck{}, false, true, {}, live));
        QVERIFY(!image.isNull());
        // The red chip, advice, latency and jitter.
        const qreal dpr = image.devicePixelRatio();
        const int red = countNear(image, QColor(0xFF, 0x5C, 0x7A));
        QVERIFY2(red > 150 * dpr * dpr, qPrintable(QString::number(red)));
    }

    void firstCheckAndNoAnswerFromTheTunnel()
    {
        LivePing live;
        // One packet and no samples: the tunnel gave no answer, the case this test is named for.
        live.tunnelReading(PingReading(1, {}), true);
        const QVariantMap preConnect = monitor_cards::preConnectCard(
            QStringLiteral("Skyreach Arena"), true, true, TargetMeasurement{PingTarget{}, {PingReading(4, {})}});
        const QImage image = test::renderQml(kScreen, QSize(340, 420), QStringLiteral("monitor-first-check"),
                                             screen(std::nullopt, true, false, preConnect, live), 600);
        QVERIFY(!image.isNull());
    }
};

int main(int argc, char** argv)
{
    // Rendering is prepared before the QGuiApplication is created, which is why main is written
    // out instead of using a QTEST_ macro.
    test::prepareQmlRendering();
    QGuiApplication app(argc, argv);
    MonitorRenderTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "monitor_render_test.moc"
