#pragma once
#include "api/records/game.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace velmora {

// The games screen's rules: what the body shows for the list and the search text, the
// sections with their tiles, the grid's column count and the screen's texts. The list is
// the root's (followed when a root exists); the view lays it out.
class GamesPageModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(qreal windowWidth READ windowWidth WRITE setWindowWidth NOTIFY windowWidthChanged)
    Q_PROPERTY(int columns READ columns NOTIFY windowWidthChanged)
    Q_PROPERTY(QString baseUrl READ baseUrl WRITE setBaseUrl NOTIFY baseUrlChanged)
    Q_PROPERTY(Body body READ body NOTIFY listingChanged)
    Q_PROPERTY(QVariantList sections READ sections NOTIFY listingChanged)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString subtitle READ subtitle CONSTANT)
    Q_PROPERTY(QString searchHint READ searchHint CONSTANT)
    Q_PROPERTY(QString emptyTitle READ emptyTitle CONSTANT)
    Q_PROPERTY(QString emptyText READ emptyText CONSTANT)
    Q_PROPERTY(QString noResultTitle READ noResultTitle CONSTANT)
    Q_PROPERTY(QString noResultText READ noResultText CONSTANT)

public:
    enum class Body { Empty, NoResult, Results, Grouped };
    Q_ENUM(Body)

    struct Section
    {
        QString title;
        QList<Game> games;
    };
    struct Listing
    {
        Body body = Body::Empty;
        QList<Section> sections;
    };

    // The body for a list and a search text: empty list, search results (or none), or the
    // popular and other games, each section left out when it has no game.
    static Listing arrange(const QList<Game>& games, const QString& searchText);
    static int columnsFor(qreal windowWidth);

    explicit GamesPageModel(QObject* parent = nullptr);

    void setGames(QList<Game> games);
    QString searchText() const { return m_search; }
    void setSearchText(const QString& text);
    qreal windowWidth() const { return m_width; }
    void setWindowWidth(qreal width);
    int columns() const { return columnsFor(m_width); }
    QString baseUrl() const { return m_baseUrl; }
    void setBaseUrl(const QString& url);
    Body body() const { return m_listing.body; }
    QVariantList sections() const { return m_sections; }

    static QString title() { return QStringLiteral("بازیت کدومه؟"); }
    static QString subtitle() { return QStringLiteral("انتخاب کن تا برات تنظیمش کنم"); }
    static QString searchHint() { return QStringLiteral("جستجو…"); }
    static QString emptyTitle() { return QStringLiteral("فهرست بازیها نیامد"); }
    static QString emptyText() { return QStringLiteral("اینترنتت را بررسی کن و برنامه را دوباره باز کن"); }
    static QString noResultTitle() { return QStringLiteral("بازیای با این اسم پیدا نشد"); }
    static QString noResultText() { return QStringLiteral("اسم انگلیسی بازی را امتحان کن"); }

Q_SIGNALS:
    void searchTextChanged();
    void windowWidthChanged();
    void baseUrlChanged();
    void listingChanged();

private:
    void rebuild();

    QList<Game> m_games;
    QString m_search;
    qreal m_width = 1180;
    QString m_baseUrl;
    Listing m_listing;
    QVariantList m_sections;
};

}
