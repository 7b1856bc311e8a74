/*
 * Fills the catalogue from a seed reader and serves it as JSON. loadSeed reads games, nodes,
 * releases, announcements and help texts in that order, checking allowed values and unique ids
 * through SeedReader::fail, then builds the games and servers answers once at the end. Lookups
 * walk the lists linearly and return pointers into them, which stay valid as long as loadSeed is
 * not called again. Release and announcement answers are filtered on each call, the latter against
 * the time passed in.
 */
#include "catalogue.h"

#include "clock.h"

#include <algorithm>

namespace velmora::devserver {

namespace {

// Records a field error listing the allowed values when value is not among them; the caller keeps
// the value either way.
void requireOneOf(const SeedReader& entry, const QString& key, const QString& value, const QStringList& allowed)
{
    if (!allowed.contains(value))
        entry.fail(key, QStringLiteral("must be one of %1").arg(allowed.join(QStringLiteral(", "))));
}

// An absent time serializes as JSON null rather than being left out.
QJsonValue optionalDate(const std::optional<QDateTime>& time)
{
    return time ? QJsonValue(isoText(*time)) : QJsonValue(QJsonValue::Null);
}

// Defaults when a key is missing: initial is the upper-cased first letter of the name, popular
// false, enabled true, sort order 0, capture off and no cover.
Game readGame(const SeedReader& entry)
{
    Game game;
    game.id = entry.text(QStringLiteral("id"));
    game.name = entry.text(QStringLiteral("name"));
    game.initial = entry.textOr(QStringLiteral("initial"), game.name.left(1).toUpper());
    game.colorHex = entry.text(QStringLiteral("colorHex"));
    game.popular = entry.flagOr(QStringLiteral("popular"), false);
    game.enabled = entry.flagOr(QStringLiteral("enabled"), true);
    game.sortOrder = entry.integerOr(QStringLiteral("sortOrder"), 0);
    game.capture = entry.textOr(QStringLiteral("capture"), QStringLiteral("off"));
    requireOneOf(entry, QStringLiteral("capture"), game.capture,
                 {QStringLiteral("off"), QStringLiteral("udp"), QStringLiteral("all")});
    // Quality stays empty unless the key is present, which the games answer later shows as null.
    if (entry.has(QStringLiteral("quality")))
        game.quality = entry.text(QStringLiteral("quality"));
    // cover is optional text; empty means coverPath returns none.
    game.coverStyle = entry.textOr(QStringLiteral("cover"), {});
    const SeedReader routes = entry.child(QStringLiteral("routes"));
    game.routes.allowedIps = routes.textList(QStringLiteral("allowedIps"));
    game.routes.udpAllowedIps = routes.textList(QStringLiteral("udpAllowedIps"));
    game.routes.tcpAllowedIps = routes.textList(QStringLiteral("tcpAllowedIps"));
    game.routes.domains = routes.textList(QStringLiteral("domains"));
    game.routes.excludedIps = routes.textList(QStringLiteral("excludedIps"));
    for (const SeedReader& target : entry.objects(QStringLiteral("pingTargets"))) {
        PingTargetSpec spec;
        spec.method = target.text(QStringLiteral("method"));
        requireOneOf(target, QStringLiteral("method"), spec.method,
                     {QStringLiteral("udp"), QStringLiteral("tcp"), QStringLiteral("icmp")});
        spec.network = target.textOr(QStringLiteral("network"), QStringLiteral("127.0.0.0/8"));
        spec.holder = target.textOr(QStringLiteral("holder"), {});
        // Absent referenceMs stays unset rather than becoming 0.
        if (target.has(QStringLiteral("referenceMs")))
            spec.referenceMs = target.integerOr(QStringLiteral("referenceMs"), 0);
        spec.country = target.textOr(QStringLiteral("country"), {});
        spec.place = target.textOr(QStringLiteral("place"), {});
        spec.payloadHex = target.textOr(QStringLiteral("payload"), {});
        spec.delayMs = target.integerOr(QStringLiteral("delayMs"), 0);
        game.targets.append(spec);
    }
    return game;
}

}

// The path depends only on the id, not the style, e.g. id "arena" with any cover style gives
// covers/arena.png.
std::optional<QString> Game::coverPath() const
{
    if (coverStyle.isEmpty())
        return std::nullopt;
    return QStringLiteral("covers/%1.png").arg(id);
}

void Catalogue::loadSeed(const SeedReader& seed)
{
    for (const SeedReader& entry : seed.objects(QStringLiteral("games"))) {
        Game game = readGame(entry);
        // Only games already appended are compared, so the second of two equal ids is the one
        // marked.
        if (this->game(game.id))
            entry.fail(QStringLiteral("id"), QStringLiteral("appears twice"));
        m_games.append(game);
    }
    // Stable sorting keeps seed order among equal sort orders, e.g. two games with sortOrder 0
    // stay in file order.
    std::stable_sort(m_games.begin(), m_games.end(),
                     [](const Game& a, const Game& b) { return a.sortOrder < b.sortOrder; });

    for (const SeedReader& entry : seed.objects(QStringLiteral("nodes"))) {
        ServerNodeInfo node;
        node.id = entry.text(QStringLiteral("id"));
        // The uniqueness check sees only earlier nodes, as with games.
        if (this->node(node.id) || node.id.contains(QLatin1Char('>')))
            entry.fail(QStringLiteral("id"), QStringLiteral("must be unique and must not contain '>'"));
        node.name = entry.text(QStringLiteral("name"));
        node.country = entry.text(QStringLiteral("country"));
        node.city = entry.textOr(QStringLiteral("city"), {});
        // A node without role or load defaults to exit and free; values outside the listed ones
        // are flagged.
        node.role = entry.textOr(QStringLiteral("role"), QStringLiteral("exit"));
        requireOneOf(entry, QStringLiteral("role"), node.role, {QStringLiteral("exit"), QStringLiteral("entry")});
        node.load = entry.textOr(QStringLiteral("load"), QStringLiteral("free"));
        requireOneOf(entry, QStringLiteral("load"), node.load,
                     {QStringLiteral("free"), QStringLiteral("busy"), QStringLiteral("full")});
        m_nodes.append(node);
    }

    for (const SeedReader& entry : seed.objects(QStringLiteral("releases"))) {
        Release release;
        // buildNumber is kept outside the JSON as well, since latestReleaseJson compares it; a
        // missing one counts as 0.
        release.buildNumber = entry.integerOr(QStringLiteral("buildNumber"), 0);
        release.published = entry.flagOr(QStringLiteral("published"), true);
        release.json.insert(QStringLiteral("id"), entry.text(QStringLiteral("id")));
        release.json.insert(QStringLiteral("version"), entry.text(QStringLiteral("version")));
        release.json.insert(QStringLiteral("buildNumber"), release.buildNumber);
        release.json.insert(QStringLiteral("notes"), entry.textOr(QStringLiteral("notes"), {}));
        release.json.insert(QStringLiteral("downloadUrl"), entry.text(QStringLiteral("downloadUrl")));
        release.json.insert(QStringLiteral("mandatory"), entry.flagOr(QStringLiteral("mandatory"), false));
        release.json.insert(QStringLiteral("published"), release.published);
        release.json.insert(QStringLiteral("createdAt"), isoText(entry.daysAgo(QStringLiteral("createdDaysAgo"), 0)));
        m_releases.append(release);
    }

    for (const SeedReader& entry : seed.objects(QStringLiteral("announcements"))) {
        Announcement announcement;
        announcement.enabled = entry.flagOr(QStringLiteral("enabled"), true);
        // A window edge is set only when its key exists; an announcement with neither is shown
        // while enabled.
        if (entry.has(QStringLiteral("startsInDays")))
            announcement.startsAt = entry.daysAhead(QStringLiteral("startsInDays"), 0);
        if (entry.has(QStringLiteral("endsInDays")))
            announcement.endsAt = entry.daysAhead(QStringLiteral("endsInDays"), 0);
        // kind defaults to info and must be info, warning or success.
        const QString kind = entry.textOr(QStringLiteral("kind"), QStringLiteral("info"));
        requireOneOf(entry, QStringLiteral("kind"), kind,
                     {QStringLiteral("info"), QStringLiteral("warning"), QStringLiteral("success")});
        announcement.json.insert(QStringLiteral("id"), entry.text(QStringLiteral("id")));
        announcement.json.insert(QStringLiteral("title"), entry.text(QStringLiteral("title")));
        announcement.json.insert(QStringLiteral("body"), entry.text(QStringLiteral("body")));
        announcement.json.insert(QStringLiteral("kind"), kind);
        announcement.json.insert(QStringLiteral("enabled"), announcement.enabled);
        announcement.json.insert(QStringLiteral("createdAt"), isoText(entry.daysAgo(QStringLiteral("createdDaysAgo"), 0)));
        announcement.json.insert(QStringLiteral("startsAt"), optionalDate(announcement.startsAt));
        announcement.json.insert(QStringLiteral("endsAt"), optionalDate(announcement.endsAt));
        m_announcements.append(announcement);
    }

    const SeedReader texts = seed.child(QStringLiteral("texts"));
    QJsonArray faq;
    // Each item is copied as a question and answer pair in seed order.
    for (const SeedReader& item : texts.objects(QStringLiteral("faq"))) {
        QJsonObject entry;
        entry.insert(QStringLiteral("question"), item.text(QStringLiteral("question")));
        entry.insert(QStringLiteral("answer"), item.text(QStringLiteral("answer")));
        faq.append(entry);
    }
    const SeedReader links = texts.child(QStringLiteral("links"));
    QJsonObject linkObject;
    // All three link keys are always written, as null when the seed lacks them, so the answer
    // shape is fixed.
    for (const QString& key : {QStringLiteral("telegram"), QStringLiteral("instagram"), QStringLiteral("website")})
        linkObject.insert(key, links.has(key) ? QJsonValue(links.text(key)) : QJsonValue(QJsonValue::Null));
    m_texts.insert(QStringLiteral("faq"), faq);
    m_texts.insert(QStringLiteral("links"), linkObject);
    // These must run last: they read the already sorted games and the complete node list.
    m_gamesJson = buildGamesJson();
    m_serversJson = buildServersJson();
}

// Returns a pointer into m_games, so it is only valid until the list changes; a missing id gives
// null.
const Game* Catalogue::game(const QString& id) const
{
    for (const Game& game : m_games)
        if (game.id == id)
            return &game;
    return nullptr;
}

const ServerNodeInfo* Catalogue::node(const QString& id) const
{
    for (const ServerNodeInfo& node : m_nodes)
        if (node.id == id)
            return &node;
    return nullptr;
}

QJsonObject Catalogue::buildGamesJson() const
{
    QJsonArray items;
    for (const Game& game : m_games) {
        QJsonObject item;
        item.insert(QStringLiteral("id"), game.id);
        item.insert(QStringLiteral("name"), game.name);
        item.insert(QStringLiteral("initial"), game.initial);
        item.insert(QStringLiteral("colorHex"), game.colorHex);
        item.insert(QStringLiteral("popular"), game.popular);
        item.insert(QStringLiteral("enabled"), game.enabled);
        item.insert(QStringLiteral("sortOrder"), game.sortOrder);
        item.insert(QStringLiteral("capture"), game.capture);
        // An unset quality and a game without cover both appear as null rather than being omitted.
        item.insert(QStringLiteral("quality"), game.quality ? QJsonValue(*game.quality) : QJsonValue::Null);
        const auto cover = game.coverPath();
        item.insert(QStringLiteral("coverPath"), cover ? QJsonValue(*cover) : QJsonValue::Null);
        items.append(item);
    }
    return QJsonObject{{QStringLiteral("items"), items}};
}

QJsonObject Catalogue::buildServersJson() const
{
    QJsonArray items;
    for (const ServerNodeInfo& node : m_nodes) {
        QJsonObject item;
        item.insert(QStringLiteral("id"), node.id);
        item.insert(QStringLiteral("name"), node.name);
        item.insert(QStringLiteral("country"), node.country);
        // Empty city text becomes null, so clients never see an empty string.
        item.insert(QStringLiteral("city"), node.city.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(node.city));
        item.insert(QStringLiteral("role"), node.role);
        item.insert(QStringLiteral("load"), node.load);
        items.append(item);
    }
    return QJsonObject{{QStringLiteral("items"), items}};
}

QJsonObject Catalogue::latestReleaseJson() const
{
    const Release* latest = nullptr;
    // The highest build number among published releases wins; on a tie the earlier entry stays,
    // e.g. published builds 5 and 6 with an unpublished 7 give 6.
    for (const Release& release : m_releases)
        if (release.published && (!latest || release.buildNumber > latest->buildNumber))
            latest = &release;
    return QJsonObject{{QStringLiteral("release"), latest ? QJsonValue(latest->json) : QJsonValue(QJsonValue::Null)}};
}

QJsonObject Catalogue::announcementsJson(const QDateTime& now) const
{
    QJsonArray items;
    for (const Announcement& announcement : m_announcements) {
        // Both window edges are inclusive: an announcement is shown when now equals startsAt or
        // endsAt.
        if (!announcement.enabled || (announcement.startsAt && now < *announcement.startsAt)
            || (announcement.endsAt && now > *announcement.endsAt))
            continue;
        items.append(announcement.json);
    }
    return QJsonObject{{QStringLiteral("items"), items}};
}

}
