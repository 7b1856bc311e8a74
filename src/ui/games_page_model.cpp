/*
 * Turns the game list and search text into what the games screen shows. arrange() picks the body
 * and the titled sections, and rebuild() stores that listing, turns each section's games into tile
 * maps for QML and emits listingChanged. A change of list, search text or base address calls
 * rebuild(); the window width only changes the column count.
 */
#include "ui/games_page_model.h"

#include "app/app_root.h"
#include "app/game_look.h"

namespace velmora {

GamesPageModel::Listing GamesPageModel::arrange(const QList<Game>& games, const QString& searchText)
{
    Listing listing;
    if (games.isEmpty()) {
        listing.body = Body::Empty;
        return listing;
    }
    // Both the query and each name are lowercased, so "  Fifa " matches any name containing
    // "fifa". A search of only blanks counts as no search.
    const QString query = searchText.trimmed().toLower();
    if (!query.isEmpty()) {
        Section results{QStringLiteral("نتیجهها"), {}};
        for (const Game& game : games) {
            if (game.name.toLower().contains(query))
                results.games.append(game);
        }
        listing.body = results.games.isEmpty() ? Body::NoResult : Body::Results;
        if (!results.games.isEmpty())
            listing.sections.append(results);
        return listing;
    }
    // The catalogue's own order is kept inside each section.
    Section popular{QStringLiteral("پرکاربردها"), {}};
    Section others{QStringLiteral("بقیه بازیها"), {}};
    for (const Game& game : games)
        (game.popular ? popular : others).games.append(game);
    listing.body = Body::Grouped;
    for (const Section& section : {popular, others}) {
        if (!section.games.isEmpty())
            listing.sections.append(section);
    }
    return listing;
}

int GamesPageModel::columnsFor(qreal windowWidth)
{
    // Widths below 460 give 2 columns, 460 to 699 give 3, and 700 and above give 4.
    if (windowWidth < 460)
        return 2;
    if (windowWidth < 700)
        return 3;
    return 4;
}

GamesPageModel::GamesPageModel(QObject* parent)
    : QObject(parent)
{
    // With no root the list starts empty, and only setGames fills it.
    if (AppRoot* root = AppRoot::instance()) {
        m_games = root->games();
        connect(root, &AppRoot::gamesChanged, this, [this, root] { setGames(root->games()); });
    }
    rebuild();
}

void GamesPageModel::setGames(QList<Game> games)
{
    m_games = std::move(games);
    rebuild();
}

void GamesPageModel::setSearchText(const QString& text)
{
    if (text == m_search)
        return;
    m_search = text;
    Q_EMIT searchTextChanged();
    rebuild();
}

void GamesPageModel::setWindowWidth(qreal width)
{
    if (qFuzzyCompare(width, m_width))
        return;
    // No rebuild, because only the column count depends on the width.
    m_width = width;
    Q_EMIT windowWidthChanged();
}

void GamesPageModel::setBaseUrl(const QString& url)
{
    if (url == m_baseUrl)
        return;
    m_baseUrl = url;
    Q_EMIT baseUrlChanged();
    // Tiles are built with the base address, so they are rebuilt when it changes.
    rebuild();
}

void GamesPageModel::rebuild()
{
    m_listing = arrange(m_games, m_search);
    m_sections.clear();
    for (const Section& section : m_listing.sections) {
        QVariantList tiles;
        for (const Game& game : section.games)
            tiles.append(game_look::viewOf(game, m_baseUrl));
        m_sections.append(QVariantMap{{QStringLiteral("title"), section.title}, {QStringLiteral("games"), tiles}});
    }
    Q_EMIT listingChanged();
}

}
