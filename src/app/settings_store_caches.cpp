/*
 * Stores the game list and help texts as JSON text under their cache keys, on top of the store's
 * text values. A read parses the stored text and builds records from it. Bad JSON, a wrong
 * top-level shape or a record error falls back to an empty list or to the built-in help content,
 * and each such failure is logged. Writes serialize the records and pass through setValue, so the
 * value size limit applies to the whole serialized text.
 */
#include "app/settings_store.h"

#include "api/json_format_exception.h"
#include "api/json_readers.h"
#include "api/records/game.h"
#include "api/records/help_content.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace velmora {

namespace {
struct ParseFailure
{
    QString text;
};

QJsonDocument parseJson(const QString& text)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    // Any parse error aborts the read with ParseFailure, which the cache readers catch and log.
    if (error.error != QJsonParseError::NoError)
        throw ParseFailure{error.errorString()};
    return doc;
}
}

QList<Game> SettingsStore::readGamesCache()
{
    const auto text = readText(kGamesCache);
    if (!text)
        return {};
    try {
        const QJsonDocument doc = parseJson(*text);
        if (!doc.isArray())
            return {};
        QList<Game> games;
        // Array elements that are not objects are skipped. A malformed object makes Game::fromJson
        // throw JsonFormatException, and that drops the whole list.
        for (const QJsonValue& element : doc.array()) {
            if (element.isObject())
                games.append(Game::fromJson(element.toObject()));
        }
        return games;
    } catch (const ParseFailure& f) {
        qCWarning(lcStore).noquote() << "کش بازیها خوانده نشد: " + f.text;
    } catch (const JsonFormatException& e) {
        qCWarning(lcStore).noquote() << "کش بازیها خوانده نشد: " + e.text();
    }
    return {};
}

void SettingsStore::writeGamesCache(const QList<Game>& games)
{
    try {
        // The list is stored as one string, so its full JSON text counts against kMaxValueBytes.
        setValue(kGamesCache, QString::fromUtf8(json::recordListValue(games).toJson()));
    } catch (const Failure& f) {
        qCWarning(lcStore).noquote() << "کش بازیها ذخیره نشد: " + f.text;
    }
}

HelpContent SettingsStore::readTextsCache()
{
    const auto text = readText(kTextsCache);
    if (!text)
        return HelpContent::builtIn();
    try {
        const QJsonDocument doc = parseJson(*text);
        if (!doc.isObject())
            return HelpContent::builtIn();
        HelpContent content = HelpContent::fromJson(doc.object());
        // A cache that parses but holds nothing is treated like no cache.
        return content.isEmpty() ? HelpContent::builtIn() : content;
    } catch (const ParseFailure& f) {
        qCWarning(lcStore).noquote() << "کش متنها خوانده نشد: " + f.text;
    } catch (const JsonFormatException& e) {
        qCWarning(lcStore).noquote() << "کش متنها خوانده نشد: " + e.text();
    }
    return HelpContent::builtIn();
}

void SettingsStore::writeTextsCache(const HelpContent& content)
{
    try {
        // Empty content removes the key rather than storing an empty object, matching the fallback
        // in readTextsCache.
        if (content.isEmpty())
            removeValue(kTextsCache);
        else
            setValue(kTextsCache, QString::fromUtf8(content.toJson().toJson()));
    } catch (const Failure& f) {
        qCWarning(lcStore).noquote() << "کش متنها ذخیره نشد: " + f.text;
    }
}

}
