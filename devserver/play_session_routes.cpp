/*
 * HTTP handlers for starting, keeping alive and ending play sessions. Each handler first
 * authenticates the bearer token to an account id, then reads the body with BodyReader, and only
 * then calls PlaySessionStore, whose result is turned into JSON. Session ids from the path are
 * looked up under the authenticated account, so another account's session answers not found.
 */
#include "play_session_routes.h"

#include "account_store.h"
#include "api_failure.h"
#include "body_reader.h"
#include "catalogue.h"
#include "play_session_store.h"
#include "session_tokens.h"

namespace velmora::devserver {

namespace {
ApiFailure unknownSession()
{
    return ApiFailure::notFound(QStringLiteral("نشست بازی پیدا نشد یا تمام شده است."));
}

// The accepted range is 0 to 600000 inclusive: -1 or 600001 is failed on that key, and the value
// is still returned.
std::optional<qint64> readPing(BodyReader& body, const QString& key)
{
    const std::optional<qint64> ping = body.optionalInteger(key);
    if (ping && (*ping < 0 || *ping > 600000))
        body.fail(key, QStringLiteral("پینگ باید عددی بین ۰ و ۶۰۰۰۰۰ باشد."));
    return ping;
}
}

void PlaySessionRoutes::install(Router& router)
{
    router.add(QStringLiteral("POST"), QStringLiteral("/api/app/sessions"),
               [this](const ApiRequest& r, const RouteParams&) { return start(r); });
    router.add(QStringLiteral("POST"), QStringLiteral("/api/app/sessions/{}/heartbeat"),
               [this](const ApiRequest& r, const RouteParams& p) { return heartbeat(r, p[0]); });
    router.add(QStringLiteral("POST"), QStringLiteral("/api/app/sessions/{}/end"),
               [this](const ApiRequest& r, const RouteParams& p) { return end(r, p[0]); });
}

Reply PlaySessionRoutes::start(const ApiRequest& request)
{
    const QString accountId = m_tokens.authenticate(request);
    BodyReader body(request);
    const QString gameId = body.requiredText(QStringLiteral("gameId"), QStringLiteral("بازی را مشخص کن."));
    const std::optional<QString> deviceId = body.optionalText(QStringLiteral("deviceId"));
    const std::optional<qint64> pingBefore = readPing(body, QStringLiteral("pingBefore"));
    // The game lookup is skipped once any earlier field has failed, so a missing gameId or a bad
    // ping is not also reported as an unknown game.
    if (!body.hasErrors() && !m_catalogue.game(gameId))
        body.fail(QStringLiteral("gameId"), QStringLiteral("این بازی پیدا نشد."));
    if (deviceId) {
        const Device* device = m_accounts.device(*deviceId);
        // A device that exists but belongs to another account gets the same message as an unknown
        // one.
        if (!device || device->accountId != accountId)
            body.fail(QStringLiteral("deviceId"), QStringLiteral("این دستگاه ثبت نشده است."));
    }
    // Validation ends here, before the store creates a session.
    body.finish();
    return ApiResponse::json(PlaySessionStore::toJson(m_plays.start(accountId, gameId, deviceId, pingBefore)));
}

Reply PlaySessionRoutes::heartbeat(const ApiRequest& request, const QString& id)
{
    const QString accountId = m_tokens.authenticate(request);
    BodyReader body(request);
    // The store answers false both for an unknown session and for one that has ended or lapsed;
    // both become not found.
    if (!m_plays.heartbeat(accountId, id))
        throw unknownSession();
    return ApiResponse::json(QJsonObject{{QStringLiteral("ok"), true}});
}

Reply PlaySessionRoutes::end(const ApiRequest& request, const QString& id)
{
    const QString accountId = m_tokens.authenticate(request);
    BodyReader body(request);
    const std::optional<qint64> pingAfter = readPing(body, QStringLiteral("pingAfter"));
    body.finish();
    // Ending a session twice returns it unchanged, so a repeated end answers with the first end
    // time and ping.
    const PlaySession* session = m_plays.end(accountId, id, pingAfter);
    if (!session)
        throw unknownSession();
    return ApiResponse::json(PlaySessionStore::toJson(*session));
}

}
