/*
 * Implements TunnelBackend over an ApiClient of the tunnel area, and adds the server list. A lease
 * request carries a late-answer hook: an answer that arrives after the call gave up starts
 * releaseLateLease on a new TunnelApi, built from the kept token and base URL. A console
 * allocation needs a lease id. Its release, like the release of a late lease, logs a failure
 * instead of raising it.
 */
#include "api/tunnel_api.h"

#include "api/api_error.h"
#include "api/json_readers.h"
#include "app/log_line.h"
#include "app/task_group.h"

#include <QUrl>

namespace velmora {

namespace {
// With no preferred address the body is an empty object, not one with a null key.
OrderedJson preferredBody(const std::optional<QString>& preferred)
{
    OrderedJson body = OrderedJson::object();
    if (preferred)
        body.insert(QStringLiteral("preferred"), *preferred);
    return body;
}

// Rethrows the stored exception so that currentExceptionText, which reads the exception being
// handled, can describe it.
QString errorText(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (...) {
        return currentExceptionText();
    }
}

// The lease of an answer that came after the call was given up: nobody uses it, so it goes
// back at once, on a client of its own (the login's may be closed by then).
QCoro::Task<> releaseLateLease(QString token, QString baseUrl, QJsonObject answer)
{
    // An answer without a non-empty string id names no lease, so there is nothing to give back.
    const QJsonValue id = answer.value(QStringLiteral("id"));
    if (!id.isString() || id.toString().isEmpty())
        co_return;
    logLine(lcApi(), QStringLiteral("اجارهای که دیر رسید پس داده میشود: ") + id.toString());
    // The new client uses the default timeout. The coroutine frame keeps it alive until the
    // release has finished.
    TunnelApi api(std::move(token), std::move(baseUrl));
    co_await api.releaseLeaseQuietly(id.toString());
}
}

// Token and base URL are copied before being moved into the client, because the late-answer hook
// needs them later.
TunnelApi::TunnelApi(QString token, QString baseUrl, std::optional<std::chrono::milliseconds> timeout)
    : m_token(token)
    , m_baseUrl(baseUrl)
    , m_client(ApiArea::tunnel, std::move(token), std::move(baseUrl), timeout)
{
}

QCoro::Task<TunnelLease> TunnelApi::requestLease(LeaseRequest request)
{
    ApiRequest call;
    call.method = "POST";
    call.path = QStringLiteral("/tunnel/lease");
    call.body = request.toJson().toJson();
    // The hook captures copies, not this, so it still works after this TunnelApi has been
    // destroyed.
    call.onLateAnswer = [token = m_token, baseUrl = m_baseUrl](QJsonObject answer) {
        releaseLateLease(token, baseUrl, std::move(answer)); // goes on by itself
    };
    const std::optional<QJsonObject> answer = co_await m_client.send(std::move(call));
    // A lease request must return a lease, so an answer without a body becomes an ApiError with
    // status 204.
    if (!answer)
        throw ApiError(QStringLiteral("internal_error"), QStringLiteral("پاسخ سرور شکل مورد انتظار را نداشت."), 204);
    co_return TunnelLease::fromJson(*answer);
}

QCoro::Task<QDateTime> TunnelApi::renewLease(QString leaseId)
{
    const QJsonObject answer =
        co_await m_client.post(QStringLiteral("/tunnel/") + leaseId + QStringLiteral("/renew"), OrderedJson::object());
    // Only the new expiry is read from the renew answer; the rest of the object is dropped.
    co_return json::requiredDateTime(answer, QStringLiteral("expiresAt"));
}

QCoro::Task<> TunnelApi::releaseLease(QString leaseId)
{
    co_await m_client.post(QStringLiteral("/tunnel/") + leaseId + QStringLiteral("/release"), OrderedJson::object());
}

QCoro::Task<QList<ServerNode>> TunnelApi::fetchServers()
{
    const QJsonObject answer = co_await m_client.get(QStringLiteral("/servers"));
    co_return json::recordList<ServerNode>(answer, QStringLiteral("items"));
}

QCoro::Task<QList<PingTarget>> TunnelApi::fetchPingTargets(QString gameId)
{
    // The game id is percent-encoded because it sits inside a path segment. Both probe methods are
    // always asked for.
    const QString path = QStringLiteral("/games/") + QString::fromLatin1(QUrl::toPercentEncoding(gameId))
        + QStringLiteral("/ping-targets?methods=udp,tcp");
    std::optional<QJsonObject> answer;
    try {
        answer = co_await m_client.get(path);
    } catch (const ApiError& error) {
        // Only a 404 is swallowed. It leaves `answer` empty, which gives an empty list. Every
        // other ApiError is rethrown.
        if (error.status != 404)
            throw;
    }
    if (!answer)
        co_return QList<PingTarget>();
    co_return json::recordList<PingTarget>(*answer, QStringLiteral("items"));
}

QCoro::Task<ConsoleAllocation> TunnelApi::requestConsoleAllocation(std::optional<QString> leaseId,
                                                                   std::optional<QString> preferred)
{
    // Refused before any network call is made.
    if (!leaseId)
        throw ApiError(QStringLiteral("validation_failed"), QStringLiteral("اتصالی برقرار نیست."));
    const QJsonObject answer = co_await m_client.post(QStringLiteral("/tunnel/") + *leaseId + QStringLiteral("/console"),
                                                      preferredBody(preferred));
    co_return ConsoleAllocation::fromJson(answer);
}

QCoro::Task<> TunnelApi::releaseConsoleAllocation(std::optional<QString> leaseId)
{
    if (!leaseId)
        co_return;
    // Any failure is kept and logged rather than raised, as the interface promises.
    std::exception_ptr failure;
    try {
        co_await m_client.post(QStringLiteral("/tunnel/") + *leaseId + QStringLiteral("/console/release"),
                               OrderedJson::object());
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        logLine(lcApi(), QStringLiteral("نشانیِ کنسول پس داده نشد: ") + errorText(failure));
}

}
