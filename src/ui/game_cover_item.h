#pragma once
#include <QColor>
#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QNetworkReply;

namespace velmora {

// A game's cover: the picture from the backend, scaled to the square and clipped to the
// corner radius; the coloured placeholder with the initial while it loads, when it fails
// or when the game has none. Painted, so the rounded clip also works without shaders.
class GameCoverItem : public QQuickPaintedItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(GameCoverPainter)
    Q_PROPERTY(QString coverUrl READ coverUrl WRITE setCoverUrl NOTIFY coverUrlChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY lookChanged)
    Q_PROPERTY(QString initial READ initial WRITE setInitial NOTIFY lookChanged)
    Q_PROPERTY(QColor initialColor READ initialColor WRITE setInitialColor NOTIFY lookChanged)
    Q_PROPERTY(qreal initialScale READ initialScale WRITE setInitialScale NOTIFY lookChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY lookChanged)
    Q_PROPERTY(bool pictureShown READ pictureShown NOTIFY pictureShownChanged)

public:
    explicit GameCoverItem(QQuickItem* parent = nullptr);
    ~GameCoverItem() override;

    QString coverUrl() const { return m_url; }
    void setCoverUrl(const QString& url);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    QString initial() const { return m_initial; }
    void setInitial(const QString& initial);
    QColor initialColor() const { return m_initialColor; }
    void setInitialColor(const QColor& color);
    qreal initialScale() const { return m_initialScale; }
    void setInitialScale(qreal scale);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    bool pictureShown() const { return !m_picture.isNull(); }

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void coverUrlChanged();
    void lookChanged();
    void pictureShownChanged();

protected:
    void componentComplete() override;

private:
    void load();
    void setPicture(QImage picture);
    void paintPlaceholder(QPainter* painter, const QRectF& box);

    QString m_url;
    QColor m_color;
    QString m_initial;
    QColor m_initialColor;
    qreal m_initialScale = 0.4;
    qreal m_radius = 16;
    QImage m_picture;
    QPointer<QNetworkReply> m_reply;
};

}
