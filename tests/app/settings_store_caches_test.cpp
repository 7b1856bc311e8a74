/*
 * Checks how SettingsStore keeps its games and help-text caches as JSON text under their keys.
 * Games are written in a fixed field order and read back equal, and malformed game caches read as
 * empty. An empty help content is stored as no value, and bad help caches fall back to the
 * built-in content. Startup values read from a reopened store pick up the cached games.
 */
#include "api/records/game.h"
#include "api/records/help_content.h"
#include "app/settings_store.h"
#include "app/startup_values.h"
#include "app/token_vault.h"
#include "platform/data_protection.h"
#include "support/temp_data_dir.h"

#include <QJsonDocument>
#include <QTest>

using namespace velmora;

namespace {
// One game as JSON text, edited per row below to make each malformed case.
const char* kGame = "{\"id\":\"g1\",\"name\":\"Arena\",\"initial\":\"A\",\"colorHex\":\"#ff0000\",\"quality\":null,\"popular\":true,"
                    "\"enabled\":true,\"sortOrder\":2,\"capture\":\"udp\",\"coverPath\":null}";

Game sampleGame(const QString& id)
{
    Game g;
    g.id = id;
    g.name = "Arena " + id;
    g.initial = "A";
    g.colorHex = "#112233";
    g.enabled = true;
    g.sortOrder = 3;
    g.quality = GameQuality::great;
    return g;
}
}

class SettingsStoreCachesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void gamesCacheRoundTripInKeyOrder()
    {
        test::TempDataDir dir;
        SettingsStore store(dir.file("settings.json"));
        const QList<Game> games{sampleGame("a"), sampleGame("b")};
        store.writeGamesCache(games);
        // Only the first 60 characters are compared, enough to show the fields are written as id,
        // name, initial, colorHex rather than sorted.
        QCOMPARE(store.readText(SettingsStore::kGamesCache).value().left(60),
                 QString("[{\"id\":\"a\",\"name\":\"Arena a\",\"initial\":\"A\",\"colorHex\":\"#112233\",").left(60));
        store.flush();
        SettingsStore reopened(dir.file("settings.json"));
        QCOMPARE(reopened.readGamesCache(), games);
        TokenVault vault(reopened, platform::createDataProtection());
        // readStartupValues takes its game list from the same cache.
        QCOMPARE(readStartupValues(reopened, vault).games, games);
    }

    void gamesCacheReading_data()
    {
        QTest::addColumn<QString>("cache");
        QTest::addColumn<int>("count");
        const QString game(kGame);
        QString textOrder = game;
        textOrder.replace("\"sortOrder\":2", "\"sortOrder\":\"7\"");
        QString noName = game;
        noName.replace("\"name\":\"Arena\",", "");
        QTest::newRow("one game") << "[" + game + "]" << 1;
        // A sortOrder given as the string "7" still counts as a game.
        QTest::newRow("sort order as text") << "[" + textOrder + "]" << 1;
        QTest::newRow("non-objects skipped") << "[1, \"x\", " + game + "]" << 1;
        // One game without a name makes the whole cache read as empty, not just that entry.
        QTest::newRow("one game without a name empties all") << "[" + game + "," + noName + "]" << 0;
        QTest::newRow("not an array") << "{\"items\": []}" << 0;
        QTest::newRow("not JSON") << "[{" << 0;
    }
    void gamesCacheReading()
    {
        QFETCH(QString, cache);
        test::TempDataDir dir;
        SettingsStore store(dir.file("settings.json"));
        store.writeText(SettingsStore::kGamesCache, cache);
        QTEST(int(store.readGamesCache().size()), "count");
    }

    void textsCache()
    {
        test::TempDataDir dir;
        SettingsStore store(dir.file("settings.json"));
        QCOMPARE(store.readTextsCache(), HelpContent::builtIn());

        HelpContent content;
        content.faq.append(FaqItem{"q", "a"});
        content.links.website = "https://velmora.app";
        store.writeTextsCache(content);
        QCOMPARE(store.readTextsCache(), content);

        store.writeTextsCache(HelpContent{});
        // Writing an empty HelpContent removes the key rather than storing an empty object.
        QVERIFY(!store.readText(SettingsStore::kTextsCache));

        // Each cache below reads as the built-in content: empty faq and links, a faq that is not
        // an array, or a top level that is not an object.
        store.writeText(SettingsStore::kTextsCache, "{\"faq\": [], \"links\": {}}");
        QCOMPARE(store.readTextsCache(), HelpContent::builtIn());
        store.writeText(SettingsStore::kTextsCache, "{\"faq\": \"x\"}");
        QCOMPARE(store.readTextsCache(), HelpContent::builtIn());
        store.writeText(SettingsStore::kTextsCache, "[]");
        QCOMPARE(store.readTextsCache(), HelpContent::builtIn());
    }
};

QTEST_GUILESS_MAIN(SettingsStoreCachesTest)
#include "settings_store_caches_test.moc"
