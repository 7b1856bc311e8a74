#pragma once
#include <QColor>
#include <QQuickPaintedItem>
#include <QVariantAnimation>
#include <QtQml/qqmlregistration.h>

namespace velmora {

// The connect orb's ring: a faint track; while connected with a latency, an arc from the top
// whose share fills over 700 ms (at once when less motion is asked for); while connecting, an
// accent comet that circles once per animation cycle, placed by `phase` (0…1).
class ConnectOrbRing : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal share READ share WRITE setShare NOTIFY shareChanged)
    Q_PROPERTY(qreal shownShare READ shownShare NOTIFY shownShareChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY lookChanged)
    Q_PROPERTY(QColor accentColor READ accentColor WRITE setAccentColor NOTIFY lookChanged)
    Q_PROPERTY(bool connecting READ connecting WRITE setConnecting NOTIFY lookChanged)
    Q_PROPERTY(qreal phase READ phase WRITE setPhase NOTIFY phaseChanged)
    // Stroke width; 0 picks one from the item's size.
    Q_PROPERTY(qreal thickness READ thickness WRITE setThickness NOTIFY lookChanged)

public:
    static constexpr int kShareMs = 700;
    // A step smaller than this (a reading a few milliseconds off the last) is drawn at once:
    // gliding it would redraw the window for most of a second after every reading.
    static constexpr qreal kGlideFrom = 0.05;

    explicit ConnectOrbRing(QQuickItem* parent = nullptr);

    qreal share() const { return m_share; }
    void setShare(qreal share);
    qreal shownShare() const { return m_shown; }
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    QColor accentColor() const { return m_accent; }
    void setAccentColor(const QColor& color);
    bool connecting() const { return m_connecting; }
    void setConnecting(bool connecting);
    qreal phase() const { return m_phase; }
    void setPhase(qreal phase);
    qreal thickness() const { return m_thickness; }
    void setThickness(qreal thickness);

    // Stroke width and the radius of the stroke's middle line for the current size.
    qreal strokeWidth() const;
    qreal ringRadius() const;

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void shareChanged();
    void shownShareChanged();
    void lookChanged();
    void phaseChanged();

private:
    void setShown(qreal shown);
    void paintShare(QPainter* painter, const QRectF& circle, qreal width);
    void paintComet(QPainter* painter, const QRectF& circle, qreal width);

    qreal m_share = 0;
    qreal m_shown = 0;
    QColor m_color = QColor(0x38, 0xF5, 0xB0);
    QColor m_accent = QColor(0x38, 0xF5, 0xB0);
    bool m_connecting = false;
    qreal m_phase = 0;
    qreal m_thickness = 0;
    QVariantAnimation m_fill;
};

}
