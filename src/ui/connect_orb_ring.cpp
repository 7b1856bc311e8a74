/*
 * Paints the orb's ring with QPainter: a faint full circle, then either a share arc or, while
 * connecting, a comet placed by phase. setShare stores the target and moves the drawn share
 * m_shown toward it with a QVariantAnimation, or sets it at once. Each change to the drawn share
 * schedules a repaint. The colour, accent, connecting and thickness setters also repaint, while
 * phase repaints only while connecting. Stroke width and radius are recomputed from the item's
 * size on every paint.
 */
#include "ui/connect_orb_ring.h"

#include "ui/motion_preference.h"

#include <QConicalGradient>
#include <QPainter>
#include <QtMath>

namespace velmora {

namespace {
constexpr qreal kTrackAlpha = 0.07;
constexpr qreal kCometDegrees = 130;

QColor withAlpha(QColor color, qreal alpha)
{
    // Scales the existing alpha rather than replacing it, so a half-transparent colour given 0.5
    // ends at 0.25.
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

// Qt counts angles counter-clockwise from three o'clock; the ring counts clockwise from the top.
qreal qtAngle(qreal clockwiseFromTop) { return 90.0 - clockwiseFromTop; }

QPointF pointAt(const QRectF& circle, qreal clockwiseFromTop)
{
    // The y term is negated because screen y grows downward: 0 clockwise from top lands at the top
    // of the circle, and 90 lands at its right edge.
    const qreal radians = qDegreesToRadians(qtAngle(clockwiseFromTop));
    const qreal r = circle.width() / 2;
    return circle.center() + QPointF(r * qCos(radians), -r * qSin(radians));
}
}

ConnectOrbRing::ConnectOrbRing(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    m_fill.setDuration(kShareMs);
    m_fill.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_fill, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) { setShown(value.toReal()); });
}

void ConnectOrbRing::setShare(qreal share)
{
    share = qBound<qreal>(0, share, 1);
    // Adding 1 to both sides lets qFuzzyCompare handle a zero value, which it cannot compare
    // against directly.
    if (qFuzzyCompare(share + 1, m_share + 1))
        return;
    m_share = share;
    Q_EMIT shareChanged();
    // The running fill is stopped on both paths, so an old animation cannot overwrite the new
    // target.
    m_fill.stop();
    // Example: 0.75 to 0.73 differs by 0.02, under kGlideFrom, so the arc jumps; 0.75 to 0.5
    // glides for 700 ms from the share drawn now.
    if (MotionPreference::instance().reduced() || qAbs(share - m_shown) < kGlideFrom) {
        setShown(share);
        return;
    }
    m_fill.setStartValue(m_shown);
    m_fill.setEndValue(share);
    m_fill.start();
}

void ConnectOrbRing::setShown(qreal shown)
{
    if (qFuzzyCompare(shown + 1, m_shown + 1))
        return;
    m_shown = shown;
    Q_EMIT shownShareChanged();
    update();
}

void ConnectOrbRing::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    Q_EMIT lookChanged();
    update();
}

void ConnectOrbRing::setAccentColor(const QColor& color)
{
    if (color == m_accent)
        return;
    m_accent = color;
    Q_EMIT lookChanged();
    update();
}

void ConnectOrbRing::setConnecting(bool connecting)
{
    if (connecting == m_connecting)
        return;
    m_connecting = connecting;
    Q_EMIT lookChanged();
    update();
}

void ConnectOrbRing::setPhase(qreal phase)
{
    if (qFuzzyCompare(phase + 1, m_phase + 1))
        return;
    m_phase = phase;
    Q_EMIT phaseChanged();
    // Phase only moves the comet, so outside connecting there is nothing to redraw.
    if (m_connecting)
        update();
}

void ConnectOrbRing::setThickness(qreal thickness)
{
    if (qFuzzyCompare(thickness + 1, m_thickness + 1))
        return;
    m_thickness = thickness;
    Q_EMIT lookChanged();
    update();
}

qreal ConnectOrbRing::strokeWidth() const
{
    if (m_thickness > 0)
        return m_thickness;
    // Without a set thickness, the stroke is 3.6% of the smaller side and never below 5: a 200 px
    // item gets 7.2 and a 100 px item gets 5.
    return qMax<qreal>(5, qMin(width(), height()) * 0.036);
}

// Room is left outside the stroke for its soft glow.
qreal ConnectOrbRing::ringRadius() const
{
    // Example: a 200 px item with a 7.2 stroke gets a radius of 100 - 11.52 = 88.48.
    return qMin(width(), height()) / 2 - strokeWidth() * 1.6;
}

void ConnectOrbRing::paint(QPainter* painter)
{
    const qreal w = strokeWidth();
    const qreal r = ringRadius();
    // The item is too small for a visible ring, so nothing is painted, not even the track.
    if (r <= w)
        return;
    const QPointF c(width() / 2, height() / 2);
    const QRectF circle(c.x() - r, c.y() - r, 2 * r, 2 * r);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(QColor::fromRgbF(1, 1, 1, kTrackAlpha), w));
    painter->drawEllipse(circle);
    // The comet takes precedence over the share arc; a share of 0.001 or less draws no arc.
    if (m_connecting)
        paintComet(painter, circle, w);
    else if (m_shown > 0.001)
        paintShare(painter, circle, w);
}

void ConnectOrbRing::paintShare(QPainter* painter, const QRectF& circle, qreal width)
{
    // drawArc counts sixteenths of a degree, and 90° is the top. A negative span runs clockwise,
    // so a share of 0.25 gives -1440 and ends at three o'clock.
    const int start = int(qtAngle(0) * 16);
    const int span = -int(qRound(m_shown * 360 * 16));
    // A soft halo under the stroke, then the stroke itself.
    painter->setPen(QPen(withAlpha(m_color, 0.10), width * 2.6, Qt::SolidLine, Qt::RoundCap));
    painter->drawArc(circle, start, span);
    painter->setPen(QPen(withAlpha(m_color, 0.18), width * 1.6, Qt::SolidLine, Qt::RoundCap));
    painter->drawArc(circle, start, span);
    painter->setPen(QPen(m_color, width, Qt::SolidLine, Qt::RoundCap));
    painter->drawArc(circle, start, span);
    // A light bead at the arc's end gives it a direction.
    const QPointF end = pointAt(circle, m_shown * 360);
    painter->setPen(Qt::NoPen);
    painter->setBrush(withAlpha(QColor(Qt::white), 0.85));
    painter->drawEllipse(end, width * 0.22, width * 0.22);
}

// The comet's head moves clockwise; its tail fades out behind it, counter-clockwise.
void ConnectOrbRing::paintComet(QPainter* painter, const QRectF& circle, qreal width)
{
    const qreal head = m_phase * 360;
    // breathe swings between 0.5 and 1 once per cycle, so the tail stretches between 65 and 130
    // degrees.
    const qreal breathe = 0.75 + 0.25 * qSin(m_phase * 2 * M_PI);
    const qreal tail = kCometDegrees * breathe;
    // The gradient starts a few degrees ahead of the head so the round cap keeps full colour.
    constexpr qreal lead = 6;
    // Conical gradient positions run counter-clockwise from the start angle, the same way as the
    // tail. The stop at lead/360 therefore falls on the head, and the colour reaches zero alpha at
    // the tail's end.
    QConicalGradient gradient(circle.center(), qtAngle(head + lead));
    gradient.setColorAt(0, m_accent);
    gradient.setColorAt(lead / 360, m_accent);
    gradient.setColorAt((lead + tail) / 360, withAlpha(m_accent, 0));
    gradient.setColorAt(1, withAlpha(m_accent, 0));
    // Both values are in sixteenths of a degree; a positive span goes counter-clockwise from the
    // head.
    const int start = int(qtAngle(head) * 16);
    const int span = int(tail * 16);
    // A wide pass at 22% opacity forms the halo; opacity goes back to 1 before the sharp stroke.
    painter->setOpacity(0.22);
    painter->setPen(QPen(QBrush(gradient), width * 2.4, Qt::SolidLine, Qt::FlatCap));
    painter->drawArc(circle, start, span);
    painter->setOpacity(1);
    painter->setPen(QPen(QBrush(gradient), width, Qt::SolidLine, Qt::RoundCap));
    painter->drawArc(circle, start, span);
    painter->setPen(Qt::NoPen);
    painter->setBrush(withAlpha(QColor(Qt::white), 0.9));
    painter->drawEllipse(pointAt(circle, head), width * 0.24, width * 0.24);
}

}
