// The orb's ring painted into an image, and how its share follows the motion preference.
#include "ui/connect_orb_ring.h"
#include "ui/motion_preference.h"

#include <QGuiApplication>
#include <QPainter>
#include <QTest>
#include <QtMath>

using namespace velmora;

namespace {
const QColor kArc(0xFF, 0x5C, 0x7A);
const QColor kMint(0x38, 0xF5, 0xB0);

QImage paint(ConnectOrbRing& ring)
{
    QImage image(ring.size().toSize(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    ring.paint(&painter);
    painter.end();
    return image;
}

// The pixel on the stroke's middle line, `degrees` clockwise from the top.
QColor at(const QImage& image, const ConnectOrbRing& ring, qreal degrees)
{
    const qreal radians = qDegreesToRadians(degrees);
    const qreal r = ring.ringRadius();
    const QPointF p(ring.width() / 2 + r * qSin(radians), ring.height() / 2 - r * qCos(radians));
    return image.pixelColor(p.toPoint());
}

bool isArc(const QColor& c, const QColor& arc) { return qAbs(c.red() - arc.red()) < 20 && qAbs(c.green() - arc.green()) < 20 && qAbs(c.blue() - arc.blue()) < 20 && c.alpha() > 230; }
QString describe(const QColor& c) { return QStringLiteral("%1 alpha %2").arg(c.name()).arg(c.alpha()); }
}

class ConnectOrbRingTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { MotionPreference::instance().setReduced(false); }

    // A quarter share runs clockwise from the top: lit at 3 o'clock's side, the track elsewhere.
    void shareFillsClockwiseFromTop()
    {
        MotionPreference::instance().setReduced(true);
        ConnectOrbRing ring;
        ring.setSize(QSizeF(240, 240));
        ring.setColor(kArc);
        ring.setShare(0.25);
        QCOMPARE(ring.shownShare(), 0.25);
        const QImage image = paint(ring);
        for (qreal degrees : {10.0, 45.0, 80.0})
            QVERIFY2(isArc(at(image, ring, degrees), kArc), qPrintable(QString::number(degrees) + " " + describe(at(image, ring, degrees))));
        for (qreal degrees : {120.0, 180.0, 270.0, 330.0}) {
            const QColor track = at(image, ring, degrees);
            QVERIFY2(track.alpha() < 30, qPrintable(QString::number(degrees) + " " + describe(track)));
            QVERIFY2(track.alpha() > 5, "the track is drawn");
        }
    }

    void shareAnimatesUnlessReduced()
    {
        ConnectOrbRing ring;
        ring.setShare(0.75);
        QCOMPARE(ring.shownShare(), 0.0);
        QTRY_COMPARE_WITH_TIMEOUT(ring.shownShare(), 0.75, 5000);
        // The next reading a few milliseconds off: no glide, one frame.
        ring.setShare(0.73);
        QCOMPARE(ring.shownShare(), 0.73);
        MotionPreference::instance().setReduced(true);
        ring.setShare(0.04);
        QCOMPARE(ring.shownShare(), 0.04);
    }

    // While connecting the comet's head sits where the phase puts it, and the share is not drawn.
    void cometFollowsPhase()
    {
        MotionPreference::instance().setReduced(true);
        ConnectOrbRing ring;
        ring.setSize(QSizeF(240, 240));
        ring.setColor(kArc);
        ring.setShare(1);
        ring.setConnecting(true);
        ring.setPhase(0.25);
        const QImage image = paint(ring);
        // Head at 90°, tail fading counter-clockwise behind it; nothing ahead of the head.
        QVERIFY2(isArc(at(image, ring, 84), kMint), qPrintable(describe(at(image, ring, 84))));
        QVERIFY2(at(image, ring, 60).alpha() > 120, qPrintable(describe(at(image, ring, 60))));
        QVERIFY2(at(image, ring, 110).alpha() < 30, qPrintable(describe(at(image, ring, 110))));
        QVERIFY2(at(image, ring, 250).alpha() < 30, qPrintable(describe(at(image, ring, 250))));
    }
};

QTEST_MAIN(ConnectOrbRingTest)
#include "connect_orb_ring_test.moc"
