/*
 * Paints a game cover as a Qt Quick item. Once the component is complete, and whenever the address
 * changes, load() drops any running download and shows the placeholder. It then takes the picture
 * from a shared cache or fetches it through the QML engine's network manager. A finished download
 * is decoded, cached by address and passed to setPicture, which repaints. paint() draws the
 * picture cropped to fill the item inside a rounded clip, or the gradient placeholder with the
 * initial while no picture is held.
 */
#include "ui/game_cover_item.h"

#include <QCache>
#include <QFont>
#include <QLinearGradient>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>

namespace velmora {

namespace {
// Passed to setTransferTimeout, so a stalled download ends with an error after 15 seconds and the
// placeholder stays.
constexpr int kTransferLimitMs = 15000;
// A cover is a picture of a few hundred KiB; anything past this is not one, and is cut off
// rather than kept in memory.
constexpr qint64 kCoverLimitBytes = 16 * 1024 * 1024;

// Decoded covers by address, so tiles rebuilt by a search do not download again.
QCache<QString, QImage>& pictureCache()
{
    // Each insert costs 1, so at most 48 pictures are held. The cache owns the inserted QImage
    // pointers and deletes the least recently used one when full.
    static QCache<QString, QImage> cache(48);
    return cache;
}

QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}
}

GameCoverItem::GameCoverItem(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

GameCoverItem::~GameCoverItem()
{
    // Disconnected before the abort, so the finished handler, which uses this item, does not run
    // for a reply the destructor gives up.
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

void GameCoverItem::setCoverUrl(const QString& url)
{
    if (url == m_url)
        return;
    m_url = url;
    Q_EMIT coverUrlChanged();
    // Before the component is complete the address is only stored; componentComplete() then loads
    // it once, so an address set during creation does not start two downloads.
    if (isComponentComplete())
        load();
}

void GameCoverItem::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    Q_EMIT lookChanged();
    update();
}

void GameCoverItem::setInitial(const QString& initial)
{
    if (initial == m_initial)
        return;
    m_initial = initial;
    Q_EMIT lookChanged();
    update();
}

void GameCoverItem::setInitialColor(const QColor& color)
{
    if (color == m_initialColor)
        return;
    m_initialColor = color;
    Q_EMIT lookChanged();
    update();
}

void GameCoverItem::setInitialScale(qreal scale)
{
    if (qFuzzyCompare(scale, m_initialScale))
        return;
    m_initialScale = scale;
    Q_EMIT lookChanged();
    update();
}

void GameCoverItem::setRadius(qreal radius)
{
    if (qFuzzyCompare(radius, m_radius))
        return;
    m_radius = radius;
    Q_EMIT lookChanged();
    update();
}

void GameCoverItem::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    load();
}

void GameCoverItem::load()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
    // Clearing first shows the placeholder until the new picture arrives. It also stays when the
    // address is empty, there is no network or the download fails.
    setPicture({});
    if (m_url.isEmpty())
        return;
    if (const QImage* cached = pictureCache().object(m_url)) {
        setPicture(*cached);
        return;
    }
    QQmlEngine* engine = qmlEngine(this);
    QNetworkAccessManager* network = engine ? engine->networkAccessManager() : nullptr;
    if (!network)
        return;
    QNetworkRequest request{QUrl(m_url)};
    request.setTransferTimeout(kTransferLimitMs);
    QNetworkReply* reply = network->get(request);
    m_reply = reply;
    // Both the received bytes and the announced total are checked, so an oversized reply stops as
    // soon as its size is known. The lambda's context is the reply itself.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        if (received > kCoverLimitBytes || total > kCoverLimitBytes)
            reply->abort(); // finishes with an error: the placeholder stays
    });
    const QString url = m_url;
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] {
        reply->deleteLater();
        // A reply replaced by a later load() is only deleted; only the current reply may set the
        // picture.
        if (reply != m_reply)
            return;
        m_reply.clear();
        // A failed download keeps the placeholder; there is nothing to tell the user.
        if (reply->error() != QNetworkReply::NoError)
            return;
        QImage picture = QImage::fromData(reply->readAll());
        if (picture.isNull())
            return;
        pictureCache().insert(url, new QImage(picture));
        setPicture(std::move(picture));
    });
}

void GameCoverItem::setPicture(QImage picture)
{
    const bool wasShown = pictureShown();
    m_picture = std::move(picture);
    // pictureShownChanged fires only when the item switches between placeholder and picture, not
    // when one picture replaces another.
    if (wasShown != pictureShown())
        Q_EMIT pictureShownChanged();
    update();
}

void GameCoverItem::paint(QPainter* painter)
{
    const QRectF box(0, 0, width(), height());
    if (box.isEmpty())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_picture.isNull()) {
        paintPlaceholder(painter, box);
        return;
    }
    QPainterPath clip;
    clip.addRoundedRect(box, m_radius, m_radius);
    painter->setClipPath(clip);
    // Fill the square, cropping the longer side around the centre.
    const QSizeF source = m_picture.size();
    // Example: a 100×100 box and a 200×100 image give scale max(0.5, 1) = 1. The drawn region is
    // then 100×100 starting at (50, 0), which is the image's centre.
    const qreal scale = std::max(box.width() / source.width(), box.height() / source.height());
    const QSizeF shown(box.width() / scale, box.height() / scale);
    const QRectF from((source.width() - shown.width()) / 2, (source.height() - shown.height()) / 2,
                      shown.width(), shown.height());
    painter->drawImage(box, m_picture, from);
}

void GameCoverItem::paintPlaceholder(QPainter* painter, const QRectF& box)
{
    const QRectF inner = box.adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient fill(box.topLeft(), box.bottomRight());
    fill.setColorAt(0, withAlpha(m_color, 0.32));
    fill.setColorAt(1, withAlpha(m_color, 0.08));
    painter->setBrush(fill);
    painter->setPen(QPen(withAlpha(m_color, 0.24), 1));
    painter->drawRoundedRect(inner, m_radius, m_radius);

    QFont font(QStringLiteral("Vazirmatn"));
    // Example: a width of 120 at the default scale of 0.4 gives 48 pixels. The size is at least 1,
    // so a tiny item still gets a valid font.
    font.setPixelSize(std::max(1, qRound(box.width() * m_initialScale)));
    font.setWeight(QFont::DemiBold);
    painter->setFont(font);
    painter->setPen(m_initialColor);
    painter->drawText(box, Qt::AlignCenter, m_initial);
}

}
