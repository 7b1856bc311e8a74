/*
 * Serves the /__dev/ routes. install binds each method and path to a handler. Each handler reads
 * its JSON body through BodyReader, changes one of the shared stores (sessions, accounts, node
 * network, fault rules, request tally, support desk), and answers with the resulting state.
 * Handlers record field problems with body.fail so several can be reported together, and every
 * handler that reads a body calls body.finish before it changes any store. Unknown nodes, tickets
 * and phones are reported with ApiFailure::notFound. Control changes are noted in RequestLog.
 */
#include "dev_control_routes.h"

#include "account_store.h"
#include "api_failure.h"
#include "body_reader.h"
#include "fault_injector.h"
#include "lease_book.h"
#include "node_network.h"
#include "request_log.h"
#include "request_tally.h"
#include "session_tokens.h"
#include "support_desk.h"

#include <QJsonArray>

namespace velmora::devserver {

namespace {
// Wraps one value under one key, the shape of several replies here, e.g. {"revoked": 2}.
QJsonObject ok(const QString& key, const QJsonValue& value)
{
    return QJsonObject{{key, value}};
}

// A missing or null key yields the fallback, so a field left out keeps its current value. A
// non-number, or a number outside low..high, records a failure for that key and also returns the
// fallback, so parsing can continue and collect further problems. For example, lossPercent 150
// against 0..100 fails.
double readNumber(BodyReader& body, const QString& key, double fallback, double low, double high)
{
    const QJsonValue value = body.object().value(key);
    if (value.isUndefined() || value.isNull())
        return fallback;
    if (!value.isDouble() || value.toDouble() < low || value.toDouble() > high) {
        body.fail(key, QStringLiteral("must be a number from %1 to %2").arg(low).arg(high));
        return fallback;
    }
    return value.toDouble();
}
}

// Each "{}" in a path is a parameter slot, and the handler reads it as p[0].
void DevControlRoutes::install(Router& router)
{
    router.add(QStringLiteral("GET"), QStringLiteral("/__dev/state"),
               [this](const ApiRequest&, const RouteParams&) { return state(); });
    router.add(QStringLiteral("POST"), QStringLiteral("/__dev/revoke"),
               [this](const ApiRequest& r, const RouteParams&) { return revoke(r); });
    router.add(QStringLiteral("GET"), QStringLiteral("/__dev/nodes"),
               [this](const ApiRequest&, const RouteParams&) { return ApiResponse::json(m_nodes.stateJson()); });
    router.add(QStringLiteral("POST"), QStringLiteral("/__dev/nodes/{}"),
               [this](const ApiRequest& r, const RouteParams& p) { return setNode(r, p[0]); });
    router.add(QStringLiteral("POST"), QStringLiteral("/__dev/faults"),
               [this](const ApiRequest& r, const RouteParams&) { return addFault(r); });
    router.add(QStringLiteral("DELETE"), QStringLiteral("/__dev/faults"),
               [this](const ApiRequest&, const RouteParams&) { return clearFaults(); });
    router.add(QStringLiteral("GET"), QStringLiteral("/__dev/requests"),
               [this](const ApiRequest&, const RouteParams&) { return ApiResponse::json(ok(QStringLiteral("counts"), m_tally.toJson())); });
    // The reply after clearing is an empty counts object built directly, without reading the tally
    // again.
    router.add(QStringLiteral("DELETE"), QStringLiteral("/__dev/requests"), [this](const ApiRequest&, const RouteParams&) {
        m_tally.clear();
        return ApiResponse::json(ok(QStringLiteral("counts"), QJsonObject()));
    });
    router.add(QStringLiteral("POST"), QStringLiteral("/__dev/support/{}/reply"),
               [this](const ApiRequest& r, const RouteParams& p) { return supportReply(r, p[0]); });
    router.add(QStringLiteral("POST"), QStringLiteral("/__dev/support/{}/status"),
               [this](const ApiRequest& r, const RouteParams& p) { return supportStatus(r, p[0]); });
    router.add(QStringLiteral("POST"), QStringLiteral("/__dev/support/{}/read"),
               [this](const ApiRequest&, const RouteParams& p) { return supportRead(p[0]); });
    router.add(QStringLiteral("POST"), QStringLiteral("/__dev/accounts/{}"),
               [this](const ApiRequest& r, const RouteParams& p) { return account(r, p[0]); });
}

Reply DevControlRoutes::state()
{
    QJsonArray faults;
    for (const FaultRule& rule : m_faults.rules())
        faults.append(rule.toJson());
    QJsonObject out;
    out.insert(QStringLiteral("activeLeases"), m_leases.activeCount());
    out.insert(QStringLiteral("faults"), faults);
    // Only the "items" array of the node state is copied into the summary.
    out.insert(QStringLiteral("nodes"), m_nodes.stateJson().value(QStringLiteral("items")));
    return ApiResponse::json(out);
}

Reply DevControlRoutes::revoke(const ApiRequest& request)
{
    BodyReader body(request);
    const std::optional<QString> token = body.optionalText(QStringLiteral("token"));
    const std::optional<QString> phone = body.optionalText(QStringLiteral("phone"));
    // At least one of token or phone is needed. Both may be given, and their counts are added.
    if (!token && !phone)
        body.fail(QStringLiteral("token"), QStringLiteral("give a token or a phone"));
    body.finish();
    int revoked = 0;
    if (token)
        revoked += m_tokens.revokeToken(*token);
    if (phone) {
        const Account* account = m_accounts.byPhone(*phone);
        if (!account)
            throw ApiFailure::notFound(QStringLiteral("no account has this phone"));
        revoked += m_tokens.revokeAccount(account->id);
    }
    RequestLog::note(QStringLiteral("control: revoked %1 session(s)").arg(revoked));
    return ApiResponse::json(ok(QStringLiteral("revoked"), revoked));
}

Reply DevControlRoutes::setNode(const ApiRequest& request, const QString& key)
{
    // The current conditions are read first so this is a partial update: a body of {"delayMs":
    // 200} changes only the delay and keeps jitter, loss and blocked as they were.
    const std::optional<NodeConditions> current = m_nodes.conditions(key);
    if (!current)
        throw ApiFailure::notFound(QStringLiteral("no node or route %1").arg(key));
    BodyReader body(request);
    NodeConditions next = *current;
    // The int conversion truncates, so a delay of 12.7 becomes 12 ms.
    next.delayMs = int(readNumber(body, QStringLiteral("delayMs"), next.delayMs, 0, 60000));
    next.jitterMs = int(readNumber(body, QStringLiteral("jitterMs"), next.jitterMs, 0, 60000));
    next.lossPercent = readNumber(body, QStringLiteral("lossPercent"), next.lossPercent, 0, 100);
    // blocked is checked by hand because readNumber only handles numbers. A value such as "yes" is
    // recorded as a failure.
    const QJsonValue blocked = body.object().value(QStringLiteral("blocked"));
    if (blocked.isBool())
        next.blocked = blocked.toBool();
    else if (!blocked.isUndefined() && !blocked.isNull())
        body.fail(QStringLiteral("blocked"), QStringLiteral("must be true or false"));
    body.finish();
    // setConditions can still refuse the key, and that is answered as notFound too.
    if (!m_nodes.setConditions(key, next))
        throw ApiFailure::notFound(QStringLiteral("no node or route %1").arg(key));
    RequestLog::note(QStringLiteral("control: %1 now %2 ms ±%3, %4% loss%5")
                         .arg(key).arg(next.delayMs).arg(next.jitterMs).arg(next.lossPercent)
                         .arg(next.blocked ? QStringLiteral(", blocked") : QString()));
    return ApiResponse::json(m_nodes.stateJson());
}

Reply DevControlRoutes::addFault(const ApiRequest& request)
{
    BodyReader body(request);
    FaultRule rule;
    rule.path = body.requiredText(QStringLiteral("path"), QStringLiteral("the path to fail is required"));
    // The method is upper-cased so "get" and "GET" are the same rule. An empty method is shown as
    // "*" in the log.
    rule.method = body.optionalText(QStringLiteral("method")).value_or(QString()).toUpper();
    // A status of 0 means the rule sets no status. Otherwise it must lie in 100..599, as the check
    // below enforces.
    rule.status = int(readNumber(body, QStringLiteral("status"), 0, 0, 599));
    if (const auto raw = body.optionalText(QStringLiteral("body")))
        rule.body = raw->toUtf8();
    rule.contentType = body.optionalText(QStringLiteral("contentType")).value_or(QString()).toUtf8();
    rule.delayMs = int(readNumber(body, QStringLiteral("delayMs"), 0, 0, 120000));
    // The default of -1 stands for always, per the failure text. 0 is rejected, and any positive
    // count is allowed up to one million.
    rule.remaining = int(readNumber(body, QStringLiteral("times"), -1, -1, 1000000));
    if (rule.remaining == 0)
        body.fail(QStringLiteral("times"), QStringLiteral("must be -1 (always) or above 0"));
    if (rule.status != 0 && rule.status < 100)
        body.fail(QStringLiteral("status"), QStringLiteral("must be an HTTP status"));
    // A rule needs a status, a delay or both. For example, {"path": "/x", "delayMs": 500} makes a
    // delay-only rule.
    if (rule.status == 0 && rule.delayMs == 0)
        body.fail(QStringLiteral("status"), QStringLiteral("give a status, a delay or both"));
    body.finish();
    m_faults.add(rule);
    RequestLog::note(QStringLiteral("control: fault on %1 %2 (status %3, delay %4 ms)")
                         .arg(rule.method.isEmpty() ? QStringLiteral("*") : rule.method, rule.path)
                         .arg(rule.status).arg(rule.delayMs));
    // The reply lists every rule now held, not only the one just added.
    QJsonArray faults;
    for (const FaultRule& each : m_faults.rules())
        faults.append(each.toJson());
    return ApiResponse::json(ok(QStringLiteral("faults"), faults));
}

Reply DevControlRoutes::clearFaults()
{
    m_faults.clear();
    RequestLog::note(QStringLiteral("control: faults cleared"));
    return ApiResponse::json(ok(QStringLiteral("faults"), QJsonArray()));
}

Reply DevControlRoutes::supportReply(const ApiRequest& request, const QString& ticketId)
{
    // The ticket is looked up before the body is read, so an unknown ticket is answered as
    // notFound even when the body is also bad.
    SupportTicket* ticket = m_desk.findAny(ticketId);
    if (!ticket)
        throw ApiFailure::notFound(QStringLiteral("no ticket %1").arg(ticketId));
    BodyReader body(request);
    const QString text = body.requiredText(QStringLiteral("body"), QStringLiteral("the answer's body is required"));
    // Without an authorName, the message is signed with the desk's auto-reply author.
    const QString author = body.optionalText(QStringLiteral("authorName")).value_or(m_desk.autoReply().author);
    body.finish();
    m_desk.addAdminMessage(*ticket, text, author);
    return ApiResponse::json(m_desk.threadJson(*ticket));
}

Reply DevControlRoutes::supportStatus(const ApiRequest& request, const QString& ticketId)
{
    SupportTicket* ticket = m_desk.findAny(ticketId);
    if (!ticket)
        throw ApiFailure::notFound(QStringLiteral("no ticket %1").arg(ticketId));
    BodyReader body(request);
    const QString status = body.requiredText(QStringLiteral("status"), QStringLiteral("the status is required"));
    // Only these three statuses are accepted.
    if (!QStringList{QStringLiteral("waiting"), QStringLiteral("answered"), QStringLiteral("closed")}.contains(status))
        body.fail(QStringLiteral("status"), QStringLiteral("must be waiting, answered or closed"));
    body.finish();
    m_desk.setStatus(*ticket, status);
    return ApiResponse::json(m_desk.threadJson(*ticket));
}

Reply DevControlRoutes::supportRead(const QString& ticketId)
{
    SupportTicket* ticket = m_desk.findAny(ticketId);
    if (!ticket)
        throw ApiFailure::notFound(QStringLiteral("no ticket %1").arg(ticketId));
    m_desk.readByAdmin(*ticket);
    return ApiResponse::json(m_desk.threadJson(*ticket));
}

Reply DevControlRoutes::account(const ApiRequest& request, const QString& phone)
{
    const Account* account = m_accounts.byPhone(phone);
    if (!account)
        throw ApiFailure::notFound(QStringLiteral("no account has this phone"));
    BodyReader body(request);
    const std::optional<QString> status = body.optionalText(QStringLiteral("status"));
    // A status is optional. When it is given, it must be one of the three listed.
    if (status && !QStringList{QStringLiteral("active"), QStringLiteral("suspended"), QStringLiteral("deleted")}.contains(*status))
        body.fail(QStringLiteral("status"), QStringLiteral("must be active, suspended or deleted"));
    // Three cases: a number sets the expiry that many days from now, a null removes the
    // subscription, and a missing key leaves it alone. Any other type fails.
    const QJsonValue ends = body.object().value(QStringLiteral("subscriptionEndsInDays"));
    if (!ends.isUndefined() && !ends.isNull() && !ends.isDouble())
        body.fail(QStringLiteral("subscriptionEndsInDays"), QStringLiteral("must be a number"));
    body.finish();
    if (status)
        m_accounts.setStatus(account->id, *status);
    if (ends.isDouble()) {
        // An account without a subscription gets a new "dev" plan starting now. An existing plan
        // keeps its other fields, and only its expiry changes.
        Subscription plan = account->subscription.value_or(
            Subscription{QStringLiteral("dev"), QStringLiteral("اشتراک آزمایشی"), QDateTime::currentDateTimeUtc(), {}});
        // One day is 86,400,000 ms, so 0.5 gives an expiry 12 hours from now and -1 gives one a
        // day in the past.
        plan.expiresAt = QDateTime::currentDateTimeUtc().addMSecs(qint64(ends.toDouble() * 86400000.0));
        m_accounts.setSubscription(account->id, plan);
    } else if (body.object().contains(QStringLiteral("subscriptionEndsInDays"))) {
        m_accounts.setSubscription(account->id, std::nullopt);
    }
    // The account is read again by id so the reply shows the new status and plan. Play stats are
    // left empty.
    return ApiResponse::json(AccountStore::profileJson(*m_accounts.byId(account->id), PlayStats{}));
}

}
