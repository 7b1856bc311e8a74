/*
 * Tries several routes to a game at once: run starts a bounded number of workers that take route
 * indices from a shared counter until the routes run out or the trial is cancelled. Each try makes
 * fresh keys, waits its turn in the node's lease line, asks the backend for a lease, measures
 * through a tunnel config built from it and releases the lease. All state lives in one Shared
 * object held by every worker, and results reach the caller through onStart and onResult by route
 * index.
 */
#include "connection/probe_route_trial.h"

#include "api/api_error.h"
#include "api/tunnel_keys.h"
#include "app/task_group.h"
#include "latency/cancel_token.h"
#include "connection/node_lease_queue.h"
#include "tunnel/connection_log.h"
#include "tunnel/tunnel_config.h"

#include <vector>

namespace velmora {

namespace {
// The note goes once the backend holds the lease no more; otherwise the next start retries.
QCoro::Task<> releaseNoted(const ConnectionParts& parts, QString leaseId)
{
    const bool released = co_await parts.backend->releaseLeaseQuietly(leaseId);
    if (released && parts.forgetLease)
        parts.forgetLease(leaseId);
}
}

struct ProbeRouteTrial::Shared
{
    std::shared_ptr<const ConnectionParts> parts;
    ConnectionTiming timing;
    ConnectionLog* log = nullptr;
    std::shared_ptr<CancelToken> cancel;
    QString gameId;
    QString connectionId;
    QList<ProbeRoute> routes;
    OnStart onStart;
    OnResult onResult;
    // One line per node for the whole trial, so two routes through the same exit node never ask
    // for leases together.
    NodeLeaseQueue leases;
    // Index of the next untaken route; it is read and incremented with no await in between, so
    // each index goes to one worker.
    int next = 0;

    void line(const QString& text) const
    {
        if (log)
            log->line(text);
    }
};

QCoro::Task<> ProbeRouteTrial::run(std::shared_ptr<const ConnectionParts> parts, ConnectionTiming timing,
                                   ConnectionLog* log, std::shared_ptr<CancelToken> cancel, QString gameId,
                                   QList<ProbeRoute> routes, OnStart onStart, OnResult onResult)
{
    auto shared = std::make_shared<Shared>();
    shared->parts = std::move(parts);
    shared->timing = timing;
    shared->log = log;
    shared->cancel = std::move(cancel);
    shared->gameId = gameId;
    shared->connectionId = newConnectionId(); // one for every route of the trial
    shared->routes = routes;
    shared->onStart = std::move(onStart);
    shared->onResult = std::move(onResult);

    if (log)
        log->section(QStringLiteral("امتحانِ همزمانِ ") + QString::number(routes.size()) + QStringLiteral(" راه برای ") + gameId);

    // Worker count is probeWorkers, at least one, but no more than the routes; 3 routes and 8
    // workers gives 3. With no routes it is zero and the trial ends at once.
    const int count = std::min<int>(int(routes.size()), std::max(1, timing.probeWorkers));
    std::vector<QCoro::Task<>> workers;
    workers.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        workers.push_back(worker(shared)); // each starts at once
    // Awaited in order, but all run meanwhile; the trial ends when the last one finishes.
    for (auto& running : workers)
        co_await std::move(running);

    shared->line(isCancelled(shared->cancel) ? QStringLiteral("امتحانِ همزمان متوقف شد")
                                             : QStringLiteral("امتحانِ همزمان تمام شد"));
}

QCoro::Task<> ProbeRouteTrial::worker(std::shared_ptr<Shared> shared)
{
    while (!isCancelled(shared->cancel) && shared->next < shared->routes.size()) {
        const int index = shared->next++;
        // onStart fires before the try and onResult only when not cancelled, with no figure for a
        // route that threw or got no answer.
        if (shared->onStart)
            shared->onStart(index);
        const ProbeRoute route = shared->routes.at(index);
        std::optional<int> ms;
        try {
            ms = co_await tryRoute(shared, route);
        } catch (...) {
            shared->line(route.label() + QStringLiteral(" — امتحان نشد: ") + currentExceptionText());
        }
        if (!isCancelled(shared->cancel) && shared->onResult)
            shared->onResult(index, ms);
    }
}

QCoro::Task<std::optional<int>> ProbeRouteTrial::tryRoute(std::shared_ptr<Shared> shared, ProbeRoute route)
{
    const QString label = route.label();
    const ConnectionParts& parts = *shared->parts;
    if (isCancelled(shared->cancel))
        co_return std::nullopt;
    TunnelKeyPair keys = co_await parts.makeKeys();

    LeaseRequest request;
    request.publicKey = keys.publicKey;
    request.gameId = shared->gameId;
    request.connectionId = shared->connectionId;
    request.nodeId = route.node;
    request.viaNodeId = route.relay;

    std::optional<TunnelLease> lease;
    {
        // The turn is held only around the lease request and ends when this block closes on any
        // exit, letting the next request for the node go before the probe runs.
        NodeLeaseQueue::TurnHolder turn(co_await shared->leases.waitTurn(route.node));
        if (isCancelled(shared->cancel))
            co_return std::nullopt; // the turn came after the stop: nothing is sent
        QString refusal;
        try {
            lease = co_await parts.backend->requestLease(request);
        } catch (const ApiError& error) {
            refusal = error.message;
        } catch (...) {
            refusal = currentExceptionText();
        }
        // Either catch leaves the lease empty; the refusal is logged and the route gets no figure.
        if (!lease) {
            shared->line(label + QStringLiteral(" — اجاره گرفته نشد: ") + refusal);
            co_return std::nullopt;
        }
    }

    // Noted like the connection's lease, so a run that ends during the trial leaves the
    // next start this lease to release too.
    if (parts.keepLease)
        parts.keepLease(lease->id);
    // A stop during the lease request still leaves a lease to give back.
    if (isCancelled(shared->cancel)) {
        co_await releaseNoted(parts, lease->id);
        co_return std::nullopt;
    }

    TunnelConfig config;
    config.lease = *lease;
    config.keys = keys;
    std::optional<int> ms;
    QString failure;
    try {
        ms = co_await parts.probeMeasure(config.render(), lease->gateway, shared->timing.probeLimit);
        shared->line(ms ? label + QStringLiteral(" — ") + QString::number(*ms) + QStringLiteral(" ms")
                        : label + QStringLiteral(" — جواب نداد"));
    } catch (...) {
        failure = currentExceptionText();
        // A failed measurement gives no figure; the lease is released either way.
        ms.reset();
        shared->line(label + QStringLiteral(" — امتحان نشد: ") + failure);
    }
    co_await releaseNoted(parts, lease->id);
    co_return ms;
}

}
