/*
 * Serves the tunnel endpoints of the development server. `install` routes five POST paths to
 * handlers, and each handler first authenticates the request through the session tokens. `lease`
 * checks the body, game, account and node load, then hands the grant to the lease book. The other
 * four handlers start from `ownLease`, so they only ever act on a lease held by the calling
 * account. When the node network has no server key for a node, `serverKeyFor` makes one locally
 * and caches it per node in `m_serverKeys`, so later leases on that node get the same key.
 */
#include "tunnel_routes.h"

#include "account_store.h"
#include "api_failure.h"
#include "body_reader.h"
#include "catalogue.h"
#include "lease_book.h"
#include "node_network.h"
#include "request_log.h"
#include "secure_random.h"
#include "session_tokens.h"

#include <sodium.h>

namespace velmora::devserver {

namespace {
ApiFailure unknownLease()
{
    return ApiFailure::notFound(QStringLiteral("این اجاره پیدا نشد یا تمام شده است."));
}
}

// Accepts only the one canonical base64 form of 32 bytes. 32 bytes make ten full 3-byte groups
// plus 2 bytes, so 11 × 4 = 44 characters ending in one '='. Re-encoding the decoded bytes and
// comparing them with the input rejects text that decodes to the same 32 bytes but is written
// differently.
bool TunnelRoutes::isX25519Key(const QString& text)
{
    if (text.size() != 44)
        return false;
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return decoded && decoded.decoded.size() == 32 && decoded.decoded.toBase64() == text.toLatin1();
}

void TunnelRoutes::install(Router& router)
{
    // Each "{}" is one path parameter, and p[0] is passed to the handler as the lease id.
    router.add(QStringLiteral("POST"), QStringLiteral("/api/app/tunnel/lease"),
               [this](const ApiRequest& r, const RouteParams&) { return lease(r); });
    router.add(QStringLiteral("POST"), QStringLiteral("/api/app/tunnel/{}/renew"),
               [this](const ApiRequest& r, const RouteParams& p) { return renew(r, p[0]); });
    router.add(QStringLiteral("POST"), QStringLiteral("/api/app/tunnel/{}/release"),
               [this](const ApiRequest& r, const RouteParams& p) { return release(r, p[0]); });
    router.add(QStringLiteral("POST"), QStringLiteral("/api/app/tunnel/{}/console"),
               [this](const ApiRequest& r, const RouteParams& p) { return console(r, p[0]); });
    router.add(QStringLiteral("POST"), QStringLiteral("/api/app/tunnel/{}/console/release"),
               [this](const ApiRequest& r, const RouteParams& p) { return consoleRelease(r, p[0]); });
}

QString TunnelRoutes::serverKeyFor(const QString& nodeId)
{
    // Keys are made once per node id, so renewing or re-leasing on the same node returns the same
    // public key.
    if (const auto it = m_serverKeys.find(nodeId); it != m_serverKeys.end())
        return it->second;
    // A real X25519 key pair per node when no real node serves it; the secret half is not used.
    QByteArray secret = secureRandom::bytes(crypto_scalarmult_SCALARBYTES);
    // Only the public half is kept. It is derived from the random scalar, and the scalar is then
    // wiped with sodium_memzero.
    unsigned char publicKey[crypto_scalarmult_BYTES];
    crypto_scalarmult_base(publicKey, reinterpret_cast<const unsigned char*>(secret.constData()));
    sodium_memzero(secret.data(), size_t(secret.size()));
    const QString key = QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(publicKey), sizeof publicKey).toBase64());
    return m_serverKeys[nodeId] = key;
}

// The checks run in a fixed order: an unknown account is unauthorized, a non-"active" status gives
// account_suspended, and a missing or ended subscription gives subscription_expired. At exactly
// `expiresAt` the subscription already counts as ended.
void TunnelRoutes::checkAccount(const QString& accountId) const
{
    const Account* account = m_accounts.byId(accountId);
    if (!account)
        throw ApiFailure::unauthorized();
    if (account->status != QLatin1String("active"))
        throw ApiFailure(403, QStringLiteral("account_suspended"),
                         QStringLiteral("حسابت فعلاً فعال نیست؛ با پشتیبانی در تماس باش."));
    if (!account->subscription || m_clock() >= account->subscription->expiresAt)
        throw ApiFailure(403, QStringLiteral("subscription_expired"),
                         QStringLiteral("اشتراکت تمام شده؛ از ربات تلگرام تمدیدش کن."));
}

Reply TunnelRoutes::lease(const ApiRequest& request)
{
    // Authentication comes before any body parsing, so a request without a valid session fails
    // before its fields are looked at.
    const QString accountId = m_tokens.authenticate(request);
    BodyReader body(request);
    const QString publicKey = body.requiredText(QStringLiteral("publicKey"), QStringLiteral("کلید عمومی لازم است."));
    const QString gameId = body.requiredText(QStringLiteral("gameId"), QStringLiteral("بازی را مشخص کن."));
    const QString connectionId = body.requiredText(QStringLiteral("connectionId"), QStringLiteral("شناسهی اتصال لازم است."));
    const QString nodeId = body.requiredText(QStringLiteral("nodeId"), QStringLiteral("سرور خروجی را مشخص کن."));
    const QString viaNodeId = body.optionalText(QStringLiteral("viaNodeId")).value_or(QString());
    // An empty key skips the format check here and is left to `requiredText`'s own handling of a
    // required field.
    if (!publicKey.isEmpty() && !isX25519Key(publicKey))
        body.fail(QStringLiteral("publicKey"), QStringLiteral("کلید عمومی باید ۳۲ بایت به صورت base64 باشد."));
    if (connectionId.size() > 64)
        body.fail(QStringLiteral("connectionId"), QStringLiteral("شناسهی اتصال بیش از حد بلند است."));
    const ServerNodeInfo* exit = m_catalogue.node(nodeId);
    // The exit must exist in the catalogue and have the role "exit". The optional via node must
    // have the role "entry".
    if (!nodeId.isEmpty() && (!exit || exit->role != QLatin1String("exit")))
        body.fail(QStringLiteral("nodeId"), QStringLiteral("این سرور خروجی پیدا نشد."));
    const ServerNodeInfo* via = viaNodeId.isEmpty() ? nullptr : m_catalogue.node(viaNodeId);
    if (!viaNodeId.isEmpty() && (!via || via->role != QLatin1String("entry")))
        body.fail(QStringLiteral("viaNodeId"), QStringLiteral("این سرور واسط پیدا نشد."));
    // The game, account, load and endpoint checks below run only after the body's field checks
    // have been settled here.
    body.finish();

    const Game* game = m_catalogue.game(gameId);
    if (!game)
        throw ApiFailure::notFound(QStringLiteral("این بازی پیدا نشد."));
    if (!game->enabled)
        throw ApiFailure(409, QStringLiteral("game_disabled"), QStringLiteral("این بازی فعلاً در دسترس نیست."));
    checkAccount(accountId);
    // The lease is refused with 503 when either the exit or the via node reports its load as
    // "full".
    if (exit->load == QLatin1String("full") || (via && via->load == QLatin1String("full")))
        throw ApiFailure(503, QStringLiteral("node_full"), QStringLiteral("این سرور پر است؛ سرور دیگری انتخاب کن."));

    const QString endpoint = m_nodes.endpointFor(nodeId, viaNodeId);
    if (endpoint.isEmpty())
        throw ApiFailure(503, QStringLiteral("node_unavailable"), QStringLiteral("این سرور الان در دسترس نیست."));
    // The node network's key is preferred. Without one, the locally made key is used: the via
    // node's key when the route goes through one, otherwise the exit's.
    const QString nodeKey = m_nodes.serverKeyFor(nodeId, viaNodeId);
    const TunnelLeaseRecord& granted = m_leases.grant(accountId, connectionId, gameId, nodeId, viaNodeId, publicKey, endpoint,
                                                      nodeKey.isEmpty() ? serverKeyFor(via ? via->id : exit->id) : nodeKey);
    RequestLog::note(QStringLiteral("lease %1 for %2 via %3 → %4")
                         .arg(granted.id, gameId, viaNodeId.isEmpty() ? QStringLiteral("-") : viaNodeId, nodeId));
    return ApiResponse::json(m_leases.leaseJson(granted, game->routes));
}

TunnelLeaseRecord& TunnelRoutes::ownLease(const ApiRequest& request, const QString& leaseId)
{
    // The lookup is keyed by the authenticated account as well as the lease id, so another
    // account's lease id gives the same not-found failure as an unknown one.
    TunnelLeaseRecord* lease = m_leases.find(m_tokens.authenticate(request), leaseId);
    if (!lease)
        throw unknownLease();
    return *lease;
}

Reply TunnelRoutes::renew(const ApiRequest& request, const QString& leaseId)
{
    TunnelLeaseRecord& lease = ownLease(request, leaseId);
    BodyReader body(request);
    // The account is checked again at renewal, so a suspended account or an ended subscription
    // stops a lease from being extended.
    checkAccount(lease.accountId);
    return ApiResponse::json(QJsonObject{{QStringLiteral("expiresAt"), isoText(m_leases.renew(lease))}});
}

Reply TunnelRoutes::release(const ApiRequest& request, const QString& leaseId)
{
    TunnelLeaseRecord& lease = ownLease(request, leaseId);
    BodyReader body(request);
    m_leases.release(lease.id);
    RequestLog::note(QStringLiteral("lease %1 released").arg(leaseId));
    return ApiResponse::json(QJsonObject{{QStringLiteral("released"), true}});
}

Reply TunnelRoutes::console(const ApiRequest& request, const QString& leaseId)
{
    TunnelLeaseRecord& lease = ownLease(request, leaseId);
    BodyReader body(request);
    const std::optional<QString> preferred = body.optionalText(QStringLiteral("preferred"));
    body.finish();
    // An absent "preferred" reaches `allocateConsole` as an empty optional.
    return ApiResponse::json(LeaseBook::consoleJson(m_leases.allocateConsole(lease, preferred)));
}

Reply TunnelRoutes::consoleRelease(const ApiRequest& request, const QString& leaseId)
{
    TunnelLeaseRecord& lease = ownLease(request, leaseId);
    BodyReader body(request);
    m_leases.releaseConsole(lease);
    return ApiResponse::json(QJsonObject{{QStringLiteral("released"), true}});
}

}
