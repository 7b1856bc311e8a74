/*
 * Reads a catalogue game from a backend answer, raising on a missing required field while capture,
 * quality and coverPath may be absent. toJson writes the fields in the cache's key order, which is
 * not the order they are read in.
 */
#include "api/records/game.h"

#include "api/json_readers.h"

namespace velmora {

Game Game::fromJson(const QJsonObject& json)
{
    Game g;
    g.id = json::requiredText(json, QStringLiteral("id"));
    g.name = json::requiredText(json, QStringLiteral("name"));
    g.initial = json::requiredText(json, QStringLiteral("initial"));
    g.colorHex = json::requiredText(json, QStringLiteral("colorHex"));
    g.popular = json::requiredBool(json, QStringLiteral("popular"));
    g.enabled = json::requiredBool(json, QStringLiteral("enabled"));
    g.sortOrder = json::requiredInt(json, QStringLiteral("sortOrder"));
    // A null or absent capture keeps the default off; a present name is resolved by enumFromName
    // with off passed as its fallback.
    if (const auto capture = json::optionalText(json, QStringLiteral("capture")))
        g.capture = enumFromName(*capture, GameCapture::off);
    if (const auto quality = json::optionalText(json, QStringLiteral("quality")))
        g.quality = enumFromName<GameQuality>(*quality);
    g.coverPath = json::optionalText(json, QStringLiteral("coverPath"));
    return g;
}

OrderedJson Game::toJson() const
{
    OrderedJson out = OrderedJson::object();
    out.insert(QStringLiteral("id"), id);
    out.insert(QStringLiteral("name"), name);
    out.insert(QStringLiteral("initial"), initial);
    out.insert(QStringLiteral("colorHex"), colorHex);
    // An unset quality is written as a JSON null, so the key is always present in the cache.
    out.insert(QStringLiteral("quality"), quality ? OrderedJson(enumName(*quality)) : OrderedJson());
    out.insert(QStringLiteral("popular"), popular);
    out.insert(QStringLiteral("enabled"), enabled);
    out.insert(QStringLiteral("sortOrder"), sortOrder);
    // capture is always written by name, so a game read without a capture comes back from the
    // cache with "off".
    out.insert(QStringLiteral("capture"), enumName(capture));
    out.insert(QStringLiteral("coverPath"), json::textValue(coverPath));
    return out;
}

}
