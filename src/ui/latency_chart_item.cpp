/*
 * Paints a latency history as a small chart. paint() derives a ChartScale and a Mapping from the
 * item size and entry count, and takes one colour from the newest value's ping quality. It then
 * draws in layers: baseline, threshold guides, tinted bands for unanswered entries, line runs with
 * their fill, the newest point, and red ticks under the baseline. setHistory keeps both the given
 * QVariantList and its parsed LatencyHistory, and paint reads only the parsed one.
 */
#include "ui/latency_chart_item.h"

#include "latency/ping_quality.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace velmora {

namespace {
constexpr qreal kMargin = 4;          // left, right and top
constexpr qreal kBaselineLift = 7;    // baseline above the bottom edge
constexpr qreal kPlotGap = 4;         // plotted band ends this far above the baseline
const QColor kAmber(0xFF, 0xC5, 0x3D);
const QColor kRed(0xFF, 0x5C, 0x7A);

QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

// Where entries and values land in the item.
struct Mapping
{
    qreal width;
    qreal height;
    qreal baseline;
    qreal plotTop;
    qreal plotBottom;
    qreal step;
    ChartScale scale;

    // x spreads entries evenly from the left margin. y maps a value's share of the scale into the
    // plot band, clamped so out-of-scale values sit on its edges. With scale 0 to 200 and plot 4
    // to 89, a value of 50 lands at 89 - 0.25 × 85 = 67.75.
    qreal x(int i) const { return kMargin + i * step; }
    qreal y(double value) const
    {
        const double share = std::clamp((value - scale.bottom) / (scale.top - scale.bottom), 0.0, 1.0);
        return plotBottom - share * (plotBottom - plotTop);
    }
};

void paintBaseline(QPainter* p, const Mapping& m)
{
    p->fillRect(QRectF(0, m.baseline, m.width, 1), QColor::fromRgbF(1, 1, 1, 0.0745f));
}

void paintGuides(QPainter* p, const Mapping& m)
{
    const std::pair<int, QColor> guides[] = {{80, kAmber}, {150, kRed}};
    for (const auto& [threshold, color] : guides) {
        // A guide is drawn only strictly inside the scale, so it never lies on the plot's edge.
        if (threshold <= m.scale.bottom || threshold >= m.scale.top)
            continue;
        // Whole pixel rows keep a 1-pixel dash sharp.
        const qreal y = std::floor(m.y(threshold));
        const qreal right = m.width - kMargin;
        // Dashes are 3 pixels long every 6 pixels, and the last one is cut short at the right
        // margin.
        for (qreal x = kMargin; x < right; x += 6)
            p->fillRect(QRectF(x, y, std::min<qreal>(3, right - x), 1), withAlpha(color, 0.38));
    }
}

// Half the step, kept between 1 and 6 pixels, so bands stay visible on a dense chart and narrow on
// a sparse one.
qreal bandHalfWidth(const Mapping& m) { return std::clamp<qreal>(m.step / 2, 1, 6); }

void paintMissingBands(QPainter* p, const Mapping& m, const LatencyHistory& h)
{
    const qreal half = bandHalfWidth(m);
    for (int i = 0; i < h.size(); ++i) {
        if (!h[i])
            p->fillRect(QRectF(m.x(i) - half, kMargin, 2 * half, m.baseline - kMargin), withAlpha(kRed, 0.18));
    }
}

void paintLine(QPainter* p, const Mapping& m, const LatencyHistory& h, const QColor& color)
{
    QLinearGradient fill(0, m.plotTop, 0, m.baseline);
    fill.setColorAt(0, withAlpha(color, 0.20));
    fill.setColorAt(1, withAlpha(color, 0));
    const QPen pen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    // Walks runs of consecutive answered entries, and each gap breaks the line. A lone answered
    // entry becomes a dot; a longer run becomes a polyline over a fill that drops to the baseline.
    for (int i = 0; i < h.size();) {
        if (!h[i]) {
            ++i;
            continue;
        }
        int end = i;
        while (end + 1 < h.size() && h[end + 1])
            ++end;
        if (end == i) {
            p->setPen(Qt::NoPen);
            p->setBrush(color);
            p->drawEllipse(QPointF(m.x(i), m.y(*h[i])), 1.6, 1.6);
        } else {
            QPainterPath line(QPointF(m.x(i), m.y(*h[i])));
            for (int k = i + 1; k <= end; ++k)
                line.lineTo(m.x(k), m.y(*h[k]));
            QPainterPath area = line;
            area.lineTo(m.x(end), m.baseline);
            area.lineTo(m.x(i), m.baseline);
            area.closeSubpath();
            p->setPen(Qt::NoPen);
            p->setBrush(fill);
            p->drawPath(area);
            p->setPen(pen);
            p->setBrush(Qt::NoBrush);
            p->drawPath(line);
        }
        i = end + 1;
    }
}

void paintNewest(QPainter* p, const Mapping& m, const LatencyHistory& h, const QColor& color)
{
    int last = int(h.size()) - 1;
    while (last >= 0 && !h[last])
        --last;
    if (last < 0)
        return;
    const QPointF point(m.x(last), m.y(*h[last]));
    p->setPen(Qt::NoPen);
    p->setBrush(withAlpha(color, 0.18));
    p->drawEllipse(point, 4, 4);
    // A filled dot is drawn only when the newest entry itself was answered.
    if (last == h.size() - 1) {
        p->setBrush(color);
        p->drawEllipse(point, 2.4, 2.4);
    } else {
        // Later cycles went unanswered: the newest value is only a ring.
        p->setBrush(Qt::NoBrush);
        p->setPen(QPen(color, 1.4));
        p->drawEllipse(point, 2.4, 2.4);
    }
}

void paintMissingTicks(QPainter* p, const Mapping& m, const LatencyHistory& h)
{
    p->setPen(Qt::NoPen);
    p->setBrush(withAlpha(kRed, 0.90));
    const qreal top = m.baseline + 2;
    // With no room under the baseline, the ticks are left out.
    if (m.height - top <= 0)
        return;
    for (int i = 0; i < h.size(); ++i) {
        if (!h[i])
            p->drawRoundedRect(QRectF(m.x(i) - 1, top, 2, m.height - top), 1, 1);
    }
}
}

LatencyChartItem::LatencyChartItem(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void LatencyChartItem::setHistory(const QVariantList& history)
{
    // Comparing the incoming list to the stored one skips parsing and repainting when QML assigns
    // equal data again.
    if (history == m_source)
        return;
    m_source = history;
    m_history = latencyHistoryFromVariant(history);
    Q_EMIT historyChanged();
    update();
}

void LatencyChartItem::setHistory(const LatencyHistory& history)
{
    QVariantList list;
    // Missing entries become null variants, so both overloads store the same form and compare
    // alike.
    for (const auto& entry : history)
        list.append(entry ? QVariant(*entry) : QVariant());
    setHistory(list);
}

void LatencyChartItem::paint(QPainter* painter)
{
    const LatencyHistory& h = m_history;
    const auto scale = ChartScale::of(h);
    const qreal w = width();
    const qreal height = this->height();
    const qreal baseline = height - kBaselineLift;
    const qreal plotBottom = baseline - kPlotGap;
    // Drawing needs a scale, at least two entries (the step divides by size - 1), and at least a
    // pixel of plot in each direction; otherwise nothing is drawn.
    if (!scale || h.size() < 2 || w - 2 * kMargin < 1 || plotBottom - kMargin < 1)
        return;
    // Example: a width of 204 and 11 entries give a step of (204 - 8) / 10 = 19.6.
    const Mapping m{w, height, baseline, kMargin, plotBottom, (w - 2 * kMargin) / (h.size() - 1), *scale};
    const QColor color = pingQualityColor(pingQuality(newestValue(h)));

    painter->setRenderHint(QPainter::Antialiasing);
    paintBaseline(painter, m);
    paintGuides(painter, m);
    paintMissingBands(painter, m, h);
    paintLine(painter, m, h, color);
    paintNewest(painter, m, h, color);
    paintMissingTicks(painter, m, h);
}

}
