// The route trials of a connection: through a real tunnel, or several at once through the
// engine's interface-less probe.
#include "connection/connection_controller.h"

#include "latency/cancel_token.h"
#include "connection/probe_route_trial.h"
#include "connection/tunnel_error.h"
#include "latency/ping_summary.h"

namespace velmora {

// Always false while a connection is active, so a trial never runs beside a live tunnel; otherwise
// the answer comes from the parts' probeAvailable, and false when the parts give none.
QCoro::Task<bool> ConnectionController::probeUsable()
{
    if (m_active)
        co_return false;
    const auto parts = m_parts;
    if (!parts->probeAvailable)
        co_return false;
    co_return co_await parts->probeAvailable();
}

// Builds a real tunnel in trial mode, pings its gateway twice more and returns the middle of the
// answers. It returns nothing when a connection is active, when establish throws a TunnelError,
// when the trial is cancelled, or when neither extra ping answers.
QCoro::Task<std::optional<int>> ConnectionController::tryRouteWithTunnel(std::shared_ptr<CancelToken> cancel,
                                                                         QString gameId, QString nodeId,
                                                                         std::optional<QString> relayId)
{
    if (m_active)
        co_return std::nullopt;
    QPointer self(this);
    const auto parts = m_parts;
    std::optional<Established> up;
    bool failed = false;
    try {
        up = co_await establish(cancel, gameId, nodeId, relayId, true);
    } catch (const TunnelError&) {
        failed = true;
    }
    if (!self)
        co_return std::nullopt;
    // The disconnect runs on failure and on cancel too, so whatever establish had built before
    // stopping is taken down.
    if (failed || isCancelled(cancel)) {
        co_await disconnect();
        co_return std::nullopt;
    }

    // Two more gateway pings side by side, then the middle of all answers.
    const QString gateway = up->config.lease.gateway;
    const QString source = up->config.localAddress();
    auto first = awaitUnlessCancelled(cancel, parts->pingGateway(gateway, source));
    auto second = awaitUnlessCancelled(cancel, parts->pingGateway(gateway, source));
    const std::optional<std::optional<int>> firstAnswer = co_await std::move(first);
    const std::optional<std::optional<int>> secondAnswer = co_await std::move(second);
    QList<int> answers;
    if (firstAnswer && *firstAnswer)
        answers.append(**firstAnswer);
    if (secondAnswer && *secondAnswer)
        answers.append(**secondAnswer);
    std::optional<int> result;
    // The reading from establish is added only when at least one extra ping answered. For example,
    // answers 30 and 34 with a 32 ms gateway reading give the middle value of 30, 32 and 34, which
    // is 32.
    if (!answers.isEmpty()) {
        answers.append(up->gatewayMs);
        result = median(answers);
    }
    // The trial tunnel is taken down whether or not any ping answered, unless the controller is
    // already gone.
    if (self)
        co_await disconnect();
    co_return result;
}

QCoro::Task<> ConnectionController::tryRoutesWithProbe(std::shared_ptr<CancelToken> cancel, QString gameId,
                                                       QList<ProbeRoute> routes, std::function<void(int)> onStart,
                                                       std::function<void(int, std::optional<int>)> onResult)
{
    // With a connection active, onStart is never called and every route is reported with no
    // result, so the caller still receives one result for each route.
    if (m_active) {
        for (int i = 0; i < routes.size(); ++i) {
            if (onResult)
                onResult(i, std::nullopt);
        }
        co_return;
    }
    const auto parts = m_parts;
    const ConnectionTiming timing = m_timing;
    ConnectionLog* log = co_await this->log();
    // Parts and timing are copies taken before the log is awaited, and the controller's own state
    // is not touched during the run.
    co_await ProbeRouteTrial::run(parts, timing, log, std::move(cancel), std::move(gameId), std::move(routes),
                                  std::move(onStart), std::move(onResult));
}

}
