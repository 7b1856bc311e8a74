/*
 * Renders a reproducible square PNG cover for one game. renderPng fills a diagonal gradient made
 * from the game colour and seeds a Dice from the SHA-256 digest of the game id. It hands that Dice
 * to one of five drawing helpers picked by style, lays a dark fade over the lower part, and
 * encodes the result as PNG bytes. Each helper takes its random values from the same Dice in a
 * fixed order, so the same id, colour, style and size always give the same picture. Any style name
 * not matched falls through to the orbit drawing.
 */
#include "cover_art.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QStringList>
#include <QtMath>

namespace velmora::devserver {

namespace {

// A small deterministic sequence from the game id, so each cover differs but never changes.
class Dice {
public:
    // The sequence is just the 32 digest bytes, so two ids with different text give unrelated
    // covers.
    explicit Dice(const QString& seed) : m_bytes(QCryptographicHash::hash(seed.toUtf8(), QCryptographicHash::Sha256)) {}
    double next()
    {
        // The index wraps modulo the digest length, so values repeat after 32 calls: the 33rd call
        // returns the same value as the first. Results run from 0.0 (byte 0) to 1.0 (byte 255)
        // inclusive.
        const auto byte = static_cast<unsigned char>(m_bytes.at(m_index++ % m_bytes.size()));
        return byte / 255.0;
    }

private:
    QByteArray m_bytes;
    int m_index = 0;
};

void drawRings(QPainter& p, int size, const QColor& color, Dice& dice)
{
    // Each coordinate falls between 0.3 and 0.7 of the side: 115.2 to 268.8 px on the default 384
    // px square.
    const QPointF centre(size * (0.3 + 0.4 * dice.next()), size * (0.3 + 0.4 * dice.next()));
    // Rings go from largest to smallest so each smaller ring paints over the one outside it. The
    // radius is 0.11 * size * i, so ring 9 is 0.99 of the side and spills past the image edge. Odd
    // rings are lightened and even ones darkened.
    for (int i = 9; i >= 1; --i) {
        QColor ring = i % 2 ? color.lighter(110 + i * 8) : color.darker(110 + i * 6);
        ring.setAlpha(200);
        p.setBrush(ring);
        const double r = size * 0.11 * i;
        p.drawEllipse(centre, r, r);
    }
}

void drawWaves(QPainter& p, int size, const QColor& color, Dice& dice)
{
    for (int band = 0; band < 7; ++band) {
        QPainterPath path;
        // Band bases step down from 0.25 to 0.91 of the height. The path starts bottom-left,
        // follows the sine and closes along the bottom, so it fills everything under the curve.
        // The curve makes 1.5 periods across the width.
        const double base = size * (0.25 + band * 0.11);
        const double amplitude = size * (0.03 + 0.05 * dice.next());
        const double phase = dice.next() * 6.28;
        path.moveTo(0, size);
        for (int x = 0; x <= size; x += 4)
            path.lineTo(x, base + amplitude * qSin(phase + x * 6.28 / size * 1.5));
        path.lineTo(size, size);
        path.closeSubpath();
        // The factor falls from 170 to 86 by band 6; under 100, QColor::lighter returns a darker
        // colour.
        QColor fill = color.lighter(170 - band * 14);
        fill.setAlpha(150);
        p.setBrush(fill);
        p.drawPath(path);
    }
}

void drawPeaks(QPainter& p, int size, const QColor& color, Dice& dice)
{
    for (int layer = 0; layer < 4; ++layer) {
        QPainterPath path;
        path.moveTo(0, size);
        double x = 0;
        // Each step advances 0.15 to 0.35 of the side, giving roughly 3 to 6 teeth per layer. The
        // last tooth can end past the right edge.
        while (x < size) {
            const double width = size * (0.15 + 0.2 * dice.next());
            path.lineTo(x + width / 2, size * (0.3 + 0.12 * layer + 0.15 * dice.next()));
            x += width;
            path.lineTo(x, size * (0.6 + 0.1 * layer));
        }
        path.lineTo(size, size);
        path.closeSubpath();
        // Later layers are drawn over earlier ones and get darker: factor 100, 135, 170, 205.
        p.setBrush(color.darker(100 + layer * 35));
        p.drawPath(path);
    }
}

void drawGrid(QPainter& p, int size, const QColor& color, Dice& dice)
{
    // Takes 36 Dice values, one per cell. Cells whose value is under 0.35 stay empty, and drawn
    // cells are inset 4 px on each side.
    const int cells = 6;
    const double cell = double(size) / cells;
    for (int row = 0; row < cells; ++row) {
        for (int col = 0; col < cells; ++col) {
            const double v = dice.next();
            if (v < 0.35)
                continue;
            QColor fill = v > 0.75 ? color.lighter(150) : color.darker(130);
            // For drawn cells the alpha runs from 162 (v = 0.35) to 240 (v = 1.0).
            fill.setAlpha(int(120 + 120 * v));
            p.setBrush(fill);
            p.drawRoundedRect(QRectF(col * cell + 4, row * cell + 4, cell - 8, cell - 8), cell * 0.2, cell * 0.2);
        }
    }
}

void drawOrbit(QPainter& p, int size, const QColor& color, Dice& dice)
{
    // The centre is fixed, so only the four ellipse rotations vary with the id.
    const QPointF centre(size / 2.0, size / 2.0);
    QRadialGradient glow(centre, size * 0.3);
    glow.setColorAt(0, color.lighter(180));
    glow.setColorAt(1, Qt::transparent);
    p.setBrush(glow);
    p.drawEllipse(centre, size * 0.3, size * 0.3);
    // Without a brush the tilted ellipses are outlines only, drawn with the pen set in the loop.
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 4; ++i) {
        QPen pen(color.lighter(130 + i * 10), size * 0.012);
        p.setPen(pen);
        // save/restore keeps each ellipse's translation and rotation from adding up over the loop.
        p.save();
        p.translate(centre);
        p.rotate(dice.next() * 180);
        p.drawEllipse(QPointF(0, 0), size * (0.2 + 0.07 * i), size * (0.08 + 0.03 * i));
        p.restore();
    }
    // The pen is dropped again so the central disc has no outline.
    p.setPen(Qt::NoPen);
    p.setBrush(color.lighter(160));
    p.drawEllipse(centre, size * 0.07, size * 0.07);
}

}

bool CoverArt::isKnownStyle(const QString& style)
{
    static const QStringList styles{QStringLiteral("rings"), QStringLiteral("waves"), QStringLiteral("peaks"),
                                    QStringLiteral("grid"), QStringLiteral("orbit")};
    return styles.contains(style);
}

QByteArray CoverArt::renderPng(const QString& gameId, const QColor& color, const QString& style, int size)
{
    // A new QImage starts with undefined pixels; the gradient fill below covers every pixel first.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient background(0, 0, size, size);
    background.setColorAt(0, color.darker(260));
    background.setColorAt(1, color.darker(160));
    p.fillRect(image.rect(), background);
    // Shapes in the helpers are fills only, except the orbit rings, which set their own pen.
    p.setPen(Qt::NoPen);

    // A fresh Dice per call restarts the sequence, which keeps repeated renders identical.
    Dice dice(gameId);
    if (style == QLatin1String("rings"))
        drawRings(p, size, color, dice);
    else if (style == QLatin1String("waves"))
        drawWaves(p, size, color, dice);
    else if (style == QLatin1String("peaks"))
        drawPeaks(p, size, color, dice);
    else if (style == QLatin1String("grid"))
        drawGrid(p, size, color, dice);
    else
        drawOrbit(p, size, color, dice);

    // A vertical fade from fully transparent at 55% of the height to black at alpha 140 at the
    // bottom.
    QLinearGradient shade(0, size * 0.55, 0, size);
    shade.setColorAt(0, Qt::transparent);
    shade.setColorAt(1, QColor(0, 0, 0, 140));
    p.fillRect(image.rect(), shade);
    // The painter is ended before the image is saved, so all drawing is finished.
    p.end();

    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

}
