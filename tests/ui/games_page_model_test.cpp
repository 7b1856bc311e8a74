/*
 * Checks the games page model in two ways: the static arrange function gets a game list and a
 * search text from a data table, and describe flattens its listing into a short string of section
 * keys and ids for comparison. A model instance is then checked for the column count it picks from
 * a window width, and for rebuilding its sections, signal and tile maps on every search change.
 * The table rows set the rules: a blank search counts as no search, matching ignores case and
 * outer blanks but keeps inner ones, results keep catalogue order whether popular or not, and the
 * enabled and sortOrder fields do not change the grouping.
 */
#include "ui/games_page_model.h"

#include <QSignalSpy>
#include <QTest>

using namespace velmora;

namespace {
// Builds an enabled game whose initial is the first letter of its name; every entry gets the same
// colour, so only id, name and popular differ between games.
Game game(const QString& id, const QString& name, bool popular)
{
    Game g;
    g.id = id;
    g.name = name;
    g.initial = name.left(1);
    g.colorHex = QStringLiteral("3FA7F5");
    g.popular = popular;
    g.enabled = true;
    return g;
}

// Three popular and two other games, interleaved, so the grouped rows show that each section keeps
// catalogue order: popular is sky, dust, rift and others is frost, star.
const QList<Game> kCatalogue = {
    game("sky", "Skyreach Arena", true),
    game("dust", "Dust Protocol", true),
    game("frost", "Frostline", false),
    game("star", "Starfall Legends", false),
    game("rift", "Rift Runners", true),
};

// "popular:sky,dust|others:frost" — section titles shortened to keys for the table.
QString describe(const GamesPageModel::Listing& listing)
{
    QStringList parts;
    for (const auto& section : listing.sections) {
        QStringList ids;
        for (const Game& g : section.games)
            ids << g.id;
        // The three known section titles map to fixed keys; any other title is kept as it is, so
        // an unexpected section still shows up in the compared string.
        const QString key = section.title == QStringLiteral("پرکاربردها") ? "popular"
                          : section.title == QStringLiteral("بقیه بازیها") ? "others"
                          : section.title == QStringLiteral("نتیجهها") ? "results" : section.title;
        parts << key + ":" + ids.join(',');
    }
    // Sections are joined by '|'; a listing with no sections gives an empty string, which every
    // Empty and NoResult row expects.
    return parts.join('|');
}
}

class GamesPageModelTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void arrange_data()
    {
        QTest::addColumn<QList<Game>>("games");
        QTest::addColumn<QString>("search");
        QTest::addColumn<GamesPageModel::Body>("body");
        QTest::addColumn<QString>("sections");

        using B = GamesPageModel::Body;
        // With no games the body is Empty whether or not there is a search text.
        QTest::newRow("no games") << QList<Game>{} << "" << B::Empty << "";
        QTest::newRow("no games, searching") << QList<Game>{} << "sky" << B::Empty << "";
        QTest::newRow("grouped in catalogue order") << kCatalogue << "" << B::Grouped
                                                    << "popular:sky,dust,rift|others:frost,star";
        QTest::newRow("blank search is no search") << kCatalogue << "   " << B::Grouped
                                                   << "popular:sky,dust,rift|others:frost,star";
        QTest::newRow("blanks and capitals") << kCatalogue << "  RUN " << B::Results << "results:rift";
        // "aR" lowered to "ar" is found in "Skyreach Arena" and in "Starfall Legends" and in no
        // other name, so the results are sky then star.
        QTest::newRow("part of a word, any case") << kCatalogue << "aR" << B::Results << "results:sky,star";
        // Dust, Frostline and Starfall all contain "st" in some case; they are listed in catalogue
        // order, with no popular-first split.
        QTest::newRow("popular and others mixed in results") << kCatalogue << "st" << B::Results
                                                             << "results:dust,frost,star";
        QTest::newRow("inner blank kept") << kCatalogue << "dust p" << B::Results << "results:dust";
        // No Latin game name contains this text, so the body is NoResult with no sections.
        QTest::newRow("persian text") << kCatalogue << "اسکای" << B::NoResult << "";
        QTest::newRow("nothing matches") << kCatalogue << "zzz" << B::NoResult << "";
        QList<Game> allPopular = kCatalogue;
        for (Game& g : allPopular)
            g.popular = true;
        QTest::newRow("all popular: one section") << allPopular << "" << B::Grouped
                                                  << "popular:sky,dust,frost,star,rift";
        QList<Game> nonePopular = kCatalogue;
        for (Game& g : nonePopular)
            g.popular = false;
        QTest::newRow("none popular: only the others") << nonePopular << "" << B::Grouped
                                                       << "others:sky,dust,frost,star,rift";
        QList<Game> disabled = kCatalogue;
        disabled[0].enabled = false;
        // sky is disabled and given a large sortOrder, yet it still leads the popular section in
        // the expected string.
        disabled[0].sortOrder = 99;
        QTest::newRow("enabled and sortOrder ignored") << disabled << "" << B::Grouped
                                                       << "popular:sky,dust,rift|others:frost,star";
    }

    void arrange()
    {
        QFETCH(QList<Game>, games);
        QFETCH(QString, search);
        QFETCH(GamesPageModel::Body, body);
        QFETCH(QString, sections);
        const auto listing = GamesPageModel::arrange(games, search);
        QCOMPARE(listing.body, body);
        QCOMPARE(describe(listing), sections);
    }

    void columns_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<int>("columns");
        // The rows bracket two steps: below 460 gives two columns, 460 up to 699 three, and 700 or
        // more four; 459.5 still gives two, so the width is not rounded up into the next step.
        QTest::newRow("320") << 320.0 << 2;
        QTest::newRow("459") << 459.0 << 2;
        QTest::newRow("459.5") << 459.5 << 2;
        QTest::newRow("460") << 460.0 << 3;
        QTest::newRow("699") << 699.0 << 3;
        QTest::newRow("700") << 700.0 << 4;
        QTest::newRow("1180") << 1180.0 << 4;
    }

    void columns()
    {
        QFETCH(qreal, width);
        QFETCH(int, columns);
        GamesPageModel model;
        model.setWindowWidth(width);
        QCOMPARE(model.columns(), columns);
    }

    // Every keystroke re-filters at once, and the tiles carry the cover address.
    void searchUpdatesTheSectionsAtOnce()
    {
        GamesPageModel model;
        QList<Game> games = kCatalogue;
        games[0].coverPath = QStringLiteral("covers/sky.png");
        model.setBaseUrl(QStringLiteral("http://127.0.0.1:8080/"));
        model.setGames(games);
        QSignalSpy changed(&model, &GamesPageModel::listingChanged);
        model.setSearchText(QStringLiteral("s"));
        model.setSearchText(QStringLiteral("sk"));
        // Each of the two different search texts emits listingChanged exactly once.
        QCOMPARE(changed.count(), 2);
        QCOMPARE(model.body(), GamesPageModel::Body::Results);
        const QVariantList sections = model.sections();
        QCOMPARE(sections.size(), 1);
        const QVariantList tiles = sections[0].toMap().value("games").toList();
        QCOMPARE(tiles.size(), 1);
        QCOMPARE(tiles[0].toMap().value("id").toString(), QStringLiteral("sky"));
        // The cover URL is the base URL followed by media/ and the game's coverPath.
        QCOMPARE(tiles[0].toMap().value("coverUrl").toString(), QStringLiteral("http://127.0.0.1:8080/media/covers/sky.png"));
        // An empty search returns to the grouped body, with two sections because the catalogue has
        // both popular and other games.
        model.setSearchText(QString());
        QCOMPARE(model.body(), GamesPageModel::Body::Grouped);
        QCOMPARE(model.sections().size(), 2);
    }
};

QTEST_GUILESS_MAIN(GamesPageModelTest)
#include "games_page_model_test.moc"
