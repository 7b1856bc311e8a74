/*
 * Runs one dialog's route trial. startTrial freezes the shown order and launches run(), which asks
 * the tester whether the probe is usable, then goes through runWithProbe or runWithTunnel.
 * Findings arrive through markTesting and record, each emitting changed(). stopTrial and close
 * cancel the token, and each resumed step checks wanted(). If the object still exists, finish()
 * then clears the flags. busy() stays true until that point, so a new trial never overlaps the old
 * one's work.
 */
#include "latency/route_trial.h"

#include "app/task_group.h"
#include "app/window_activity.h"
#include "latency/cancel_token.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcRouteTrial, "velmora.latency")

namespace velmora {

namespace {

std::optional<QString> viaIdOf(const TrialRoute& route)
{
    return route.via ? std::optional<QString>(route.via->id) : std::nullopt;
}

QStringList keysOf(const QList<TrialRoute>& routes)
{
    QStringList keys;
    for (const TrialRoute& route : routes)
        keys.append(routeKey(route));
    return keys;
}

// Built outside the coroutines (braced records inside them trip the compiler).
QList<ProbeRoute> probeRoutesOf(const QList<TrialRoute>& routes)
{
    QList<ProbeRoute> probeRoutes;
    for (const TrialRoute& route : routes)
        probeRoutes.append(ProbeRoute{route.exit.id, viaIdOf(route)});
    return probeRoutes;
}

}

RouteTrial::RouteTrial(std::shared_ptr<RouteTester> tester, WindowActivity* activity,
                       std::chrono::milliseconds holdLinger, QObject* parent)
    : QObject(parent)
    , m_tester(std::move(tester))
    , m_hold(activity ? *activity : WindowActivity::instance(), holdLinger)
{
}

RouteTrial::~RouteTrial()
{
    // Work that returns from inside close() must not reach listeners that are going away.
    disconnect(this, &RouteTrial::changed, nullptr, nullptr);
    close();
}

void RouteTrial::setRoutes(QList<TrialRoute> routes)
{
    // An equal list emits nothing.
    if (routes == m_routes)
        return;
    m_routes = std::move(routes);
    Q_EMIT changed();
}

QList<TrialRoute> RouteTrial::shownRoutes() const
{
    return shownRouteOrder(m_routes, m_findings, m_frozenOrder);
}

std::optional<QString> RouteTrial::bestRoute() const
{
    return velmora::bestRoute(shownRoutes(), m_findings);
}

bool RouteTrial::startTrial(const QString& gameId)
{
    if (!m_tester || gameId.isEmpty() || busy() || m_disposed)
        return false;
    // 1.
    m_token = CancelToken::make();
    // The routes are taken in the order shown now, and that order is frozen so arriving results do
    // not reshuffle the list mid-trial. Findings from an earlier trial still shape this order.
    const QList<TrialRoute> routes = shownRoutes();
    // 2.
    m_running = true;
    updateHold();
    m_done = 0;
    m_total = int(routes.size());
    m_frozenOrder = keysOf(routes);
    // Cleared so that no mode shows until probeUsable() answers for this trial.
    m_probeMode.reset();
    Q_EMIT changed();
    // Not awaited: run() catches everything its calls throw.
    run(m_token, routes, gameId);
    return true;
}

QCoro::Task<> RouteTrial::run(std::shared_ptr<CancelToken> token, QList<TrialRoute> routes, QString gameId)
{
    // The object may be destroyed while a call is suspended, which turns self null. The tester
    // copy keeps the tester alive for the call in flight.
    QPointer self(this);
    const std::shared_ptr<RouteTester> tester = m_tester;
    // 3.
    bool probe = false;
    // If the check throws, probe stays false and the trial falls back to one tunnel per route.
    try {
        probe = co_await tester->probeUsable();
    } catch (...) {
        qCWarning(lcRouteTrial) << "probe check failed:" << currentExceptionText();
    }
    if (!self)
        co_return;
    // After a stop or close during the check, no route is tried, but finish() still runs to end
    // the stopping state.
    if (wanted(token)) {
        m_probeMode = probe;
        Q_EMIT changed();
        // 4. / 5.
        if (probe)
            co_await runWithProbe(token, routes, gameId);
        else
            co_await runWithTunnel(token, routes, gameId);
        if (!self)
            co_return;
    }
    // 6.
    finish();
}

QCoro::Task<> RouteTrial::runWithProbe(std::shared_ptr<CancelToken> token, QList<TrialRoute> routes, QString gameId)
{
    QPointer self(this);
    const std::shared_ptr<RouteTester> tester = m_tester;
    const QStringList keys = keysOf(routes);
    const QList<ProbeRoute> probeRoutes = probeRoutesOf(routes);
    // Results come in any order; those after a stop or close are not wanted any more.
    RouteTester::OnStart onStart = [self, token, keys](int index) {
        // The index bound check makes an index outside the list change nothing.
        if (self && self->wanted(token) && index >= 0 && index < keys.size())
            self->markTesting(keys[index]);
    };
    RouteTester::OnResult onResult = [self, token, keys](int index, std::optional<int> ms) {
        if (self && self->wanted(token) && index >= 0 && index < keys.size())
            self->record(keys[index], ms);
    };
    // A throw here ends the probe trial; finish() in run() then clears the routes left marked
    // testing.
    try {
        co_await tester->tryRoutesWithProbe(token, gameId, probeRoutes, onStart, onResult);
    } catch (...) {
        qCWarning(lcRouteTrial) << "probe trial failed:" << currentExceptionText();
    }
}

QCoro::Task<> RouteTrial::runWithTunnel(std::shared_ptr<CancelToken> token, QList<TrialRoute> routes, QString gameId)
{
    QPointer self(this);
    const std::shared_ptr<RouteTester> tester = m_tester;
    for (const TrialRoute& route : routes) {
        // Checked before each route, so a stop starts no further tunnel.
        if (!self || !wanted(token))
            co_return;
        const QString key = routeKey(route);
        markTesting(key);
        std::optional<int> ms;
        try {
            ms = co_await tester->tryRouteWithTunnel(token, gameId, route.exit.id, viaIdOf(route));
        } catch (...) {
            // The route counts as failed; the trial goes on with the next one.
            qCWarning(lcRouteTrial) << "route" << key << "failed:" << currentExceptionText();
        }
        // Checked again after the call, so a result that arrives after a stop or close is dropped.
        if (!self || !wanted(token))
            co_return;
        // A call that threw leaves ms empty, so the route is recorded as blocked.
        record(key, ms);
    }
}

bool RouteTrial::wanted(const std::shared_ptr<CancelToken>& token) const
{
    // The token of the calling trial is checked, not m_token, so each trial's work follows only
    // its own cancellation.
    return !m_disposed && !token->isCancelled();
}

void RouteTrial::markTesting(const QString& key)
{
    m_findings.states.insert(key, RouteState::testing);
    Q_EMIT changed();
}

void RouteTrial::record(const QString& key, std::optional<int> ms)
{
    // Failures count as well as answers.
    ++m_done;
    if (ms) {
        m_findings.states.insert(key, RouteState::open);
        m_findings.results.insert(key, *ms);
    } else {
        m_findings.states.insert(key, RouteState::blocked);
    }
    Q_EMIT changed();
}

void RouteTrial::stopTrial()
{
    if (!m_running)
        return;
    m_running = false;
    m_stopping = true;
    // Dropping the testing entries makes those routes read as untested again. Dropping the frozen
    // order lets the list re-sort at once.
    m_findings.states.removeIf([](const auto& entry) { return entry.value() == RouteState::testing; });
    m_frozenOrder.reset();
    updateHold();
    // After the flags: the work may return from inside cancel() and end the stop at once.
    const auto token = m_token;
    token->cancel();
    Q_EMIT changed();
}

void RouteTrial::finish()
{
    m_running = false;
    m_stopping = false;
    m_frozenOrder.reset();
    // A route whose work ended without an answer (the call failed) is no longer being tried.
    m_findings.states.removeIf([](const auto& entry) { return entry.value() == RouteState::testing; });
    updateHold();
    Q_EMIT changed();
}

void RouteTrial::close()
{
    // Repeated calls do nothing, and close() emits no changed() of its own.
    if (m_disposed)
        return;
    m_disposed = true;
    m_hold.releaseNow();
    if (m_token)
        m_token->cancel();
}

void RouteTrial::updateHold()
{
    // A closed dialog holds nothing, even while its last work returns.
    if (!m_disposed)
        m_hold.setBusy(busy());
}

}
