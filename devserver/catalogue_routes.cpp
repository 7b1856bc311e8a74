/*
 * Registers the read-only catalogue calls and the media download. Catalogue answers require a
 * signed-in caller. Ping targets are filtered per game by the requested methods and built by the
 * target responders. Media is looked up in MediaStore with an optional access token and served as
 * raw bytes.
 */
#include "catalogue_routes.h"

#include "api_failure.h"
#include "catalogue.h"
#include "media_store.h"
#include "session_tokens.h"
#include "target_responders.h"

namespace velmora::devserver {

void CatalogueRoutes::install(Router& router)
{
    // Wraps a JSON producer so authenticate runs before the answer is built; the route parameters
    // are ignored.
    const auto signedIn = [this](std::function<QJsonObject()> answer) {
        return [this, answer](const ApiRequest& request, const RouteParams&) -> Reply {
            m_tokens.authenticate(request);
            return ApiResponse::json(answer());
        };
    };
    router.add(QStringLiteral("GET"), QStringLiteral("/api/app/games"),
               signedIn([this] { return m_catalogue.gamesJson(); }));
    router.add(QStringLiteral("GET"), QStringLiteral("/api/app/servers"),
               signedIn([this] { return m_catalogue.serversJson(); }));
    router.add(QStringLiteral("GET"), QStringLiteral("/api/app/release/latest"),
               signedIn([this] { return m_catalogue.latestReleaseJson(); }));
    router.add(QStringLiteral("GET"), QStringLiteral("/api/app/announcements"),
               signedIn([this] { return m_catalogue.announcementsJson(m_clock()); }));
    router.add(QStringLiteral("GET"), QStringLiteral("/api/app/texts"),
               signedIn([this] { return m_catalogue.textsJson(); }));
    // The game id is taken from the first route parameter.
    router.add(QStringLiteral("GET"), QStringLiteral("/api/app/games/{}/ping-targets"),
               [this](const ApiRequest& r, const RouteParams& p) { return pingTargets(r, p[0]); });
    // The remainder matched by ** is handed to media as its path.
    router.add(QStringLiteral("GET"), QStringLiteral("/media/**"),
               [this](const ApiRequest& r, const RouteParams& p) { return media(r, p[0]); });
}

Reply CatalogueRoutes::pingTargets(const ApiRequest& request, const QString& gameId)
{
    m_tokens.authenticate(request);
    const Game* game = m_catalogue.game(gameId);
    if (!game)
        throw ApiFailure::notFound(QStringLiteral("این بازی پیدا نشد."));
    QStringList methods;
    // methods is a comma list; empty pieces are dropped and the rest lower-cased, e.g. "UDP,
    // tcp,," gives udp and tcp.
    for (const QString& method : request.query.queryItemValue(QStringLiteral("methods"), QUrl::FullyDecoded)
                                     .split(QLatin1Char(','), Qt::SkipEmptyParts))
        methods.append(method.trimmed().toLower());
    return ApiResponse::json(QJsonObject{{QStringLiteral("items"), m_targets.targetsJson(*game, methods)}});
}

Reply CatalogueRoutes::media(const ApiRequest& request, const QString& path)
{
    const MediaStore::Item* item = nullptr;
    // The t query value is the access token MediaStore checks.
    switch (m_media.open(path, request.query.queryItemValue(QStringLiteral("t"), QUrl::FullyDecoded), &item)) {
    case MediaStore::Access::missing:
        throw ApiFailure::notFound(QStringLiteral("این فایل پیدا نشد."));
    case MediaStore::Access::denied:
        throw ApiFailure(403, QStringLiteral("forbidden"), QStringLiteral("اجازهی دیدن این فایل را نداری."));
    case MediaStore::Access::granted:
        break;
    }
    ApiResponse response = ApiResponse::raw(200, item->contentType, item->data);
    // Items with an access token get a private cache header, others a public one; both last an
    // hour.
    response.headers.append(qMakePair(QByteArray("Cache-Control"),
                                      QByteArray(item->accessToken.isEmpty() ? "public, max-age=3600" : "private, max-age=3600")));
    return response;
}

}
