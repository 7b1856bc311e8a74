// The chart painted into an image: each drawing rule checked where a fault would show.
#include "latency/ping_quality.h"
#include "ui/latency_chart_item.h"

#include <QGuiApplication>
#include <QPainter>
#include <QTest>

using namespace velmora;

namespace {
LatencyHistory history(std::initializer_list<int> entries)
{
    LatencyHistory h;
    for (int e : entries)
        h.append(e < 0 ? std::nullopt : std::optional<int>(e));
    return h;
}
}

Q_DECLARE_METATYPE(velmora::LatencyHistory)

namespace {
// 10 entries on 188 × 64 pixels: entry i at x = 4 + 20·i, baseline at y 57, plot from 4 to 53.
constexpr int kWidth = 188;
constexpr int kHeight = 64;
constexpr int kBaseline = kHeight - 7;
constexpr double kPlotTop = 4;
constexpr double kPlotBottom = kBaseline - 4;

double yOf(double value, double bottom, double top)
{
    return kPlotBottom - std::clamp((value - bottom) / (top - bottom), 0.0, 1.0) * (kPlotBottom - kPlotTop);
}

// `zoom` paints at that many device pixels per logical pixel, to look inside small shapes.
QImage paint(const LatencyHistory& h, QSize size = QSize(kWidth, kHeight), int zoom = 1)
{
    LatencyChartItem item;
    item.setSize(size);
    item.setHistory(h);
    QImage image(size * zoom, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.scale(zoom, zoom);
    item.paint(&painter);
    painter.end();
    return image;
}

bool near(const QColor& got, const QColor& want, int tolerance = 14)
{
    return qAbs(got.red() - want.red()) <= tolerance && qAbs(got.green() - want.green()) <= tolerance
        && qAbs(got.blue() - want.blue()) <= tolerance;
}

QString describe(const QColor& c) { return QStringLiteral("%1 alpha %2").arg(c.name()).arg(c.alpha()); }

const QColor kAmber(0xFF, 0xC5, 0x3D);
const QColor kRed(0xFF, 0x5C, 0x7A);
}

class LatencyChartItemTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // One missing cycle inside, one at the end: band, ticks, baseline and the newest value as a ring.
    void endsWithoutAnswer()
    {
        const LatencyHistory h = history({40, 42, 45, -1, 44, 43, 40, 48, 46, -1});
        const QImage image = paint(h);
        // Values 40…48: the 40 ms band around 44 → 24…64.
        const QColor baseline = image.pixelColor(1, kBaseline);
        QVERIFY2(near(baseline, Qt::white) && qAbs(baseline.alpha() - 19) <= 2, qPrintable(describe(baseline)));
        QCOMPARE(image.pixelColor(1, kBaseline - 1).alpha(), 0);
        QCOMPARE(image.pixelColor(1, kBaseline + 1).alpha(), 0);

        // The band of entry 3 (x 64, six pixels each side) above the line.
        const QColor band = image.pixelColor(60, 6);
        QVERIFY2(near(band, kRed, 20) && qAbs(band.alpha() - 46) <= 4, qPrintable(describe(band)));
        QCOMPARE(image.pixelColor(56, 6).alpha(), 0);
        QCOMPARE(image.pixelColor(71, 6).alpha(), 0);

        // Ticks under the baseline for entries 3 and 9, none under answered entries.
        for (int x : {64, 184}) {
            const QColor tick = image.pixelColor(x, kHeight - 3);
            QVERIFY2(near(tick, kRed, 20) && tick.alpha() >= 200, qPrintable(describe(tick)));
        }
        QCOMPARE(image.pixelColor(84, kHeight - 3).alpha(), 0);
        QCOMPARE(image.pixelColor(64, kBaseline + 1).alpha(), 0);

        // The newest value, 46 at entry 8 (x 164), is a ring in the line colour (46 ms is "good"):
        // looked at four times larger, its middle right of the line's end shows only the halo.
        const QColor line = pingQualityColor(PingQuality::good);
        const int y4 = int(yOf(46, 24, 64) * 4);
        const QImage zoomed = paint(h, QSize(kWidth, kHeight), 4);
        const QColor hole = zoomed.pixelColor(164 * 4 + 5, y4);
        QVERIFY2(near(hole, line, 30) && qAbs(hole.alpha() - 46) <= 6, qPrintable(describe(hole)));
        const QColor onRing = zoomed.pixelColor(164 * 4 + 9, y4);
        QVERIFY2(near(onRing, line, 30) && onRing.alpha() > 240, qPrintable(describe(onRing)));
        const QColor halo = zoomed.pixelColor(164 * 4 + 14, y4);
        QVERIFY2(near(halo, line, 30) && qAbs(halo.alpha() - 46) <= 6, qPrintable(describe(halo)));

        // The same history answered at the end: the newest point (x 184) is filled.
        const QImage filled = paint(history({40, 42, 45, -1, 44, 43, 40, 48, 46, 46}), QSize(kWidth, kHeight), 4);
        const QColor solid = filled.pixelColor(184 * 4 + 5, y4);
        QVERIFY2(near(solid, line, 30) && solid.alpha() > 240, qPrintable(describe(solid)));
    }

    // The line takes the colour of the newest value's quality, not of the others.
    void lineColourFollowsNewest()
    {
        const QImage image = paint(history({30, 30, 30, 30, 30, 30, 30, 30, 200, 160}));
        // 30…200: span 170·1.18; the line's middle between entries 2 and 3 lies on y of 30.
        const double bottom = 115 - 170 * 1.18 / 2;
        const double top = bottom + 170 * 1.18;
        const QColor mid = image.pixelColor(54, int(yOf(30, std::max(0.0, bottom), top)));
        QVERIFY2(near(mid, pingQualityColor(PingQuality::poor), 30) && mid.alpha() > 200, qPrintable(describe(mid)));
    }

    // 60 and 160: both guides, dashed 3 on 3 off from x 4; 30…32: none.
    void guideLines()
    {
        const QImage image = paint(history({60, 160}));
        const int amberY = int(std::floor(yOf(80, 51, 169)));
        const int redY = int(std::floor(yOf(150, 51, 169)));
        const QColor dash = image.pixelColor(5, amberY);
        QVERIFY2(near(dash, kAmber, 20) && qAbs(dash.alpha() - 97) <= 4, qPrintable(describe(dash)));
        QCOMPARE(image.pixelColor(8, amberY).alpha(), 0);
        // The fourth dash covers 22…24 and is followed by a gap.
        QVERIFY(near(image.pixelColor(22, amberY), kAmber, 20));
        QCOMPARE(image.pixelColor(25, amberY).alpha(), 0);
        const QColor red = image.pixelColor(5, redY);
        QVERIFY2(near(red, kRed, 20) && qAbs(red.alpha() - 97) <= 4, qPrintable(describe(red)));
        QCOMPARE(image.pixelColor(2, redY).alpha(), 0);

        const QImage flat = paint(history({30, 31, 30, 32}));
        for (int y = 0; y < flat.height(); ++y) {
            for (int x = 0; x < flat.width(); ++x) {
                const QColor c = flat.pixelColor(x, y);
                QVERIFY2(c.alpha() < 40 || !(near(c, kAmber, 30) || near(c, kRed, 30)),
                         qPrintable(QStringLiteral("%1,%2 %3").arg(x).arg(y).arg(describe(c))));
            }
        }
    }

    void nothingDrawn_data()
    {
        QTest::addColumn<LatencyHistory>("entries");
        QTest::addColumn<QSize>("size");
        QTest::newRow("one value") << history({42}) << QSize(kWidth, kHeight);
        QTest::newRow("all none but one") << history({-1, 42, -1}) << QSize(kWidth, kHeight);
        QTest::newRow("too narrow") << history({40, 50}) << QSize(8, kHeight);
        QTest::newRow("too low") << history({40, 50}) << QSize(kWidth, 15);
    }

    void nothingDrawn()
    {
        QFETCH(LatencyHistory, entries);
        QFETCH(QSize, size);
        const QImage image = paint(entries, size);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                QCOMPARE(image.pixelColor(x, y).alpha(), 0);
    }

    // A run of one value between missing cycles is a dot; no line bridges a missing cycle.
    void loneValueIsDot()
    {
        const QImage image = paint(history({40, 40, -1, 60, -1, 40, 40, 40, 40, 40}));
        // 40…60: span 20·1.18 around 50.
        const double bottom = 50 - 20 * 1.18 / 2;
        const QColor dot = image.pixelColor(64, int(yOf(60, bottom, bottom + 20 * 1.18)));
        QVERIFY2(dot.alpha() > 120, qPrintable(describe(dot)));
        // Halfway to the neighbours' values: only the missing band at x 44, nothing at x 74.
        const QColor band = image.pixelColor(44, 28);
        QVERIFY2(near(band, kRed, 20) && qAbs(band.alpha() - 46) <= 4, qPrintable(describe(band)));
        QCOMPARE(image.pixelColor(74, 28).alpha(), 0);
    }
};

QTEST_MAIN(LatencyChartItemTest)
#include "latency_chart_item_test.moc"
