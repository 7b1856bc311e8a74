/*
 * Checks how catalogue records (Game, ServerNode, Announcement, HelpContent) read backend JSON.
 * Helpers build a QJsonObject from literal text. gameWith starts from a minimal valid game and
 * adds, replaces or removes one key, so each case varies exactly one field. In these cases,
 * unrecognised enum words fall back to a default or an empty optional instead of throwing, while a
 * missing required field raises JsonFormatException.
 */
#include "api/json_format_exception.h"
#include "api/records/announcement.h"
#include "api/records/game.h"
#include "api/records/help_content.h"
#include "api/records/server_node.h"

#include <QJsonDocument>
#include <QTest>

using namespace velmora;

namespace {
// Parse errors are not checked, so malformed text yields an empty object.
QJsonObject object(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

QJsonObject gameWith(const QString& key, const QJsonValue& value)
{
    QJsonObject json = object("{\"id\": \"g1\", \"name\": \"Arena\", \"initial\": \"A\", \"colorHex\": \"#fff\",\n"
        "                                  \"popular\": false, \"enabled\": true, \"sortOrder\": 1}");
    // Passing QJsonValue::Undefined drops the key entirely; this is how a missing required field
    // is simulated.
    if (value.isUndefined())
        json.remove(key);
    else
        json.insert(key, value);
    return json;
}
}

class CatalogueRecordsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void gameReading()
    {
        // Game does not read key "x", so this is the base object unchanged, with capture and
        // quality both absent.
        const Game plain = Game::fromJson(gameWith("x", 0));
        QCOMPARE(plain.capture, GameCapture::off);
        QVERIFY(!plain.quality);
        // An unrecognised quality word gives an empty optional, while an unrecognised capture word
        // (next lines) falls back to off.
        QVERIFY(!Game::fromJson(gameWith("quality", "superb")).quality);
        QCOMPARE(Game::fromJson(gameWith("quality", "poor")).quality, GameQuality::poor);
        QCOMPARE(Game::fromJson(gameWith("capture", "everything")).capture, GameCapture::off);
        // sortOrder given as the text "7" is converted to the integer 7 rather than rejected.
        QCOMPARE(Game::fromJson(gameWith("sortOrder", "7")).sortOrder, 7);
        // initial is required; removing it must throw.
        QVERIFY_THROWS_EXCEPTION(JsonFormatException, Game::fromJson(gameWith("initial", QJsonValue::Undefined)));
    }

    void serverReading_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<NodeRole>("role");
        QTest::addColumn<ServerLoad>("load");
        // With neither role nor load present, a node reads as an exit node with free load.
        QTest::newRow("bare") << object("{\"id\": \"n\", \"name\": \"N\", \"country\": \"DE\"}") << NodeRole::exit
                              << ServerLoad::free;
        // Words are matched case-sensitively: "Busy" is not recognised and load falls back to
        // free.
        QTest::newRow("capital load") << object("{\"id\": \"n\", \"name\": \"N\", \"country\": \"DE\", \"load\": \"Busy\"}")
                                      << NodeRole::exit << ServerLoad::free;
        QTest::newRow("busy entry") << object("{\"id\": \"n\", \"name\": \"N\", \"country\": \"DE\", \"load\": \"busy\", \"role\": \"entry\"}")
                                    << NodeRole::entry << ServerLoad::busy;
        // An unknown role word falls back to exit, the same as an absent role.
        QTest::newRow("unknown role") << object("{\"id\": \"n\", \"name\": \"N\", \"country\": \"DE\", \"role\": \"relay\"}")
                                      << NodeRole::exit << ServerLoad::free;
    }
    void serverReading()
    {
        QFETCH(QJsonObject, json);
        const ServerNode node = ServerNode::fromJson(json);
        QTEST(node.role, "role");
        QTEST(node.load, "load");
    }

    void announcementKindDefaultsToInfo()
    {
        const auto read = Announcement::fromJson(object("{\"id\": \"a\", \"title\": \"t\", \"body\": \"b\", \"kind\": \"danger\",\n"
        "            \"enabled\": true, \"createdAt\": \"2024-01-01T00:00:00Z\"}"));
        // The unrecognised kind "danger" reads as info, and the absent startsAt stays empty.
        QCOMPARE(read.kind, AnnouncementKind::info);
        QVERIFY(!read.startsAt);
    }

    void helpContentEmptiness()
    {
        // With an empty faq, links count as empty both when the only link is null and when links
        // is not an object at all. One non-null link makes the content non-empty.
        QVERIFY(HelpContent::fromJson(object("{\"faq\": [], \"links\": {\"telegram\": null}}")).isEmpty());
        QVERIFY(HelpContent::fromJson(object("{\"faq\": [], \"links\": \"none\"}")).isEmpty());
        QVERIFY(!HelpContent::fromJson(object("{\"faq\": [], \"links\": {\"website\": \"https://v\"}}")).isEmpty());
        // faq is required; an object without it throws.
        QVERIFY_THROWS_EXCEPTION(JsonFormatException, HelpContent::fromJson(object("{\"links\": {}}")));
        const HelpContent builtIn = HelpContent::builtIn();
        // The built-in fallback has eight FAQ entries and no links; the question texts pin its
        // first and fifth entries.
        QCOMPARE(builtIn.faq.size(), 8);
        QCOMPARE(builtIn.faq.first().question, QString("چطور روشنش کنم؟"));
        QCOMPARE(builtIn.faq.at(4).question, QString("حساب بازیام مشکلی پیدا نمیکند؟"));
        QVERIFY(builtIn.links.isEmpty());
    }
};

QTEST_GUILESS_MAIN(CatalogueRecordsTest)
#include "catalogue_records_test.moc"
