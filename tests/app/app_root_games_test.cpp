// The root's game list: the selection at start and across a catalogue refresh.
#include "app/app_root.h"
#include "app/settings_store.h"
#include "app/token_vault.h"
#include "platform/data_protection.h"
#include "support/coro_test.h"
#include "support/http_stub.h"
#include "support/temp_data_dir.h"

#include <QSignalSpy>
#include <QTest>

using namespace velmora;
using namespace std::chrono_literals;

namespace {
// Builds a cached Game whose name equals its id and whose initial is the id's first character, so
// "b" gives name "b" and initial "b"; the colour is the same for every game, so cached records
// differ only by id and name.
Game game(const QString& id)
{
    Game g;
    g.id = id;
    g.name = id;
    g.initial = id.left(1);
    g.colorHex = QStringLiteral("3FA7F5");
    return g;
}

// Builds a games response body in the backend's {"items":[...]} shape, with sortOrder counting up
// from 1 in list order, so {"c","b"} gives c=1 and b=2; the id equal to renamed gets " renamed"
// added to its name, so a refreshed record can be told apart from the cached one with the same id.
QByteArray gamesAnswer(const QStringList& ids, const QString& renamed = {})
{
    QStringList items;
    int order = 0;
    for (const QString& id : ids) {
        const QString name = id == renamed ? id + QStringLiteral(" renamed") : id;
        items << QStringLiteral(R"({"id":"%1","name":"%2","initial":"X","colorHex":"3FA7F5","popular":true,"enabled":true,"sortOrder":%3})")
                     .arg(id, name)
                     .arg(++order);
    }
    return (QStringLiteral(R"({"items":[)") + items.join(',') + QStringLiteral("]}")).toUtf8();
}

// Builds a root the way start-up does, but replaces the cached list, the stored game id and the
// backend address after readStartupValues, so each test controls exactly what the root is built
// with.
struct Fixture
{
    test::TempDataDir dir;
    SettingsStore store{dir.file("settings.json")};
    TokenVault vault{store, platform::createDataProtection()};
    std::unique_ptr<AppRoot> root;

    Fixture(const QString& baseUrl, QList<Game> cache, std::optional<QString> gameId, bool signedIn)
    {
        // A session stored before readStartupValues is part of what the root sees when it is
        // built, so the root starts logged in.
        if (signedIn)
            vault.storeSession("9121234567", "tok-1");
        StartupValues values = readStartupValues(store, vault);
        values.backendUrl = baseUrl;
        values.games = std::move(cache);
        values.gameId = std::move(gameId);
        root = std::make_unique<AppRoot>(store, vault, values);
        // Makes this root the one reached through AppRoot's static instance; the unique_ptr member
        // keeps it alive for the fixture's lifetime.
        AppRoot::setInstance(root.get());
    }
};
}

class AppRootGamesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The rows show that the stored id is kept only when the cached list contains it; an id
    // missing from the list, an empty cache or no stored id all give no selection.
    void selectionAtStart_data()
    {
        QTest::addColumn<QList<Game>>("cache");
        QTest::addColumn<QString>("storedId");
        QTest::addColumn<QString>("selected");
        QTest::newRow("listed") << QList<Game>{game("a"), game("b")} << "b" << "b";
        QTest::newRow("not listed") << QList<Game>{game("a")} << "b" << "";
        QTest::newRow("unreadable cache") << QList<Game>{} << "b" << "";
        QTest::newRow("nothing stored") << QList<Game>{game("a")} << "" << "";
    }

    void selectionAtStart()
    {
        QFETCH(QList<Game>, cache);
        QFETCH(QString, storedId);
        QFETCH(QString, selected);
        // The root is never started here, so nothing is requested from the loopback address and
        // only the selection made while the root is built is checked.
        Fixture f(QStringLiteral("http://127.0.0.1:1"), cache,
                  storedId.isEmpty() ? std::nullopt : std::optional<QString>(storedId), false);
        QCOMPARE(f.root->selectedGameId(), selected);
        // selectedGame must have a value exactly when the selected id is non-empty.
        QCOMPARE(f.root->selectedGame().has_value(), !selected.isEmpty());
    }

    void refreshKeepsTheSelectionById()
    {
        test::HttpStub stub;
        // The answer lists "c" before "b" and renames "b", so it differs from the cache in order,
        // in which games it holds and in b's name.
        stub.respond("GET", "/api/app/games", test::StubResponse::json(200, gamesAnswer({"c", "b"}, "b")));
        Fixture f(stub.baseUrl(), {game("a"), game("b")}, QStringLiteral("b"), true);
        // Counts selectedGameChanged across all three refreshes below.
        QSignalSpy selection(f.root.get(), &AppRoot::selectedGameChanged);

        // The answer's record of the same id is the selection now.
        f.root->start();
        // The refreshed list is recognised by "c" coming first, which the cache never had.
        QVERIFY(test::waitUntil([&] { return f.root->games().size() == 2 && f.root->games().first().id == "c"; }));
        QCOMPARE(f.root->selectedGame()->name, QStringLiteral("b renamed"));
        // The record was replaced, but the id stayed the same, so no change is signalled.
        QCOMPARE(selection.count(), 0);

        // An empty answer changes nothing.
        stub.respond("GET", "/api/app/games", test::StubResponse::json(200, R"({"items":[]})"));
        // runVoidTask drives the refresh coroutine to its end before the list is read.
        QVERIFY(test::runVoidTask(f.root->refreshGames()));
        QCOMPARE(f.root->games().size(), 2);

        // A list without it leaves no selection.
        stub.respond("GET", "/api/app/games", test::StubResponse::json(200, gamesAnswer({"c"})));
        QVERIFY(test::runVoidTask(f.root->refreshGames()));
        QCOMPARE(f.root->games().size(), 1);
        QVERIFY(!f.root->selectedGame());
        QCOMPARE(f.root->selectedGameId(), QString());
        // The single emission comes from this refresh, which dropped "b".
        QCOMPARE(selection.count(), 1);
    }
};

QTEST_GUILESS_MAIN(AppRootGamesTest)
#include "app_root_games_test.moc"
