// Establishing a connection: the lease, the game's names, the endpoint pin, the name server,
// the configuration, the bring-up and the gateway check, each failure undoing what was built.
#include "api/api_error.h"
#include "api/tunnel_keys.h"
#include "connection/bring_up_and_verify.h"
#include "latency/cancel_token.h"
#include "connection/connection_attempt.h"
#include "connection/connection_controller.h"
#include "connection/connection_steps.h"
#include "connection/tunnel_error.h"
#include "routing/ipv4_range.h"
#include "routing/lease_domain_resolver.h"
#include "routing/local_name_server.h"
#include "routing/route_manager.h"
#include "routing/tunnel_route_set.h"
#include "tunnel/connection_log.h"

namespace velmora {

using namespace connectionSteps;

namespace {
const QString kLoopback = QStringLiteral("127.0.0.1");

// Runs the given step when the scope ends, however it ends.
class AttemptEnd
{
public:
    explicit AttemptEnd(std::function<void()> step) : m_step(std::move(step)) {}
    AttemptEnd(const AttemptEnd&) = delete;
    AttemptEnd& operator=(const AttemptEnd&) = delete;
    ~AttemptEnd() { m_step(); }

private:
    std::function<void()> m_step;
};
}

QCoro::Task<ConnectionController::Established> ConnectionController::establish(
    std::shared_ptr<CancelToken> cancel, QString gameId, QString nodeId, std::optional<QString> relayId, bool trial)
{
    QPointer self(this);
    const auto parts = m_parts;
    auto attempt = std::make_shared<Attempt>();
    // The attempt stops when its caller cancels, when a disconnect comes, or when a newer
    // attempt starts; one attempt (or teardown) runs at a time.
    const std::shared_ptr<CancelToken> stop = CancelToken::make();
    if (isCancelled(cancel))
        stop->cancel();
    else if (cancel)
        QObject::connect(cancel.get(), &CancelToken::cancelled, stop.get(), [s = stop.get()] { s->cancel(); });
    stopAttempts();
    m_attempts.append(stop);
    attempt->cancel = stop;
    attempt->gameId = gameId;
    attempt->nodeId = nodeId;
    attempt->relayId = relayId;
    attempt->trial = trial;

    const std::shared_ptr<NodeLeaseTurn> turn = co_await m_turns.waitTurn(kTunnelWork);
    const NodeLeaseQueue::TurnHolder holder(turn);
    const AttemptEnd ended([self, stop] {
        if (self)
            self->m_attempts.removeOne(stop);
    });
    if (!self || isCancelled(stop))
        throw TunnelError(TunnelFailure::setup, cancelledMessage(trial)); // gave way before it began

    // 1. Nothing of an earlier tunnel stays.
    co_await tearDownLive(true);
    if (!self)
        throw TunnelError(TunnelFailure::setup, cancelledMessage(trial));

    // 2. The log section of this attempt.
    ConnectionLog* log = co_await this->log();
    if (!self)
        throw TunnelError(TunnelFailure::setup, cancelledMessage(trial));
    attempt->log = log;
    const QString word = trial ? QStringLiteral("امتحان") : QStringLiteral("اتصال");
    if (log) {
        log->section(relayId ? word + QStringLiteral(" به ") + nodeId + QStringLiteral(" از راه واسط ") + *relayId
                                   + QStringLiteral(" برای ") + gameId
                             : word + QStringLiteral(" مستقیم به ") + nodeId + QStringLiteral(" برای ") + gameId);
    }

    // 3. A fresh key pair and connection id, and the lease.
    attempt->keys = co_await parts->makeKeys();
    LeaseRequest request;
    request.publicKey = attempt->keys.publicKey;
    request.gameId = gameId;
    request.connectionId = newConnectionId();
    request.nodeId = nodeId;
    request.viaNodeId = relayId;
    std::optional<ApiError> refusal;
    try {
        attempt->lease = co_await parts->backend->requestLease(request);
    } catch (const ApiError& error) {
        refusal = error;
    }
    if (refusal) {
        writeLine(log, QStringLiteral("اجاره گرفته نشد: ") + refusal->message);
        throw TunnelError(refusal->code == QStringLiteral("network_unreachable") ? TunnelFailure::network
                                                                                 : TunnelFailure::refused,
                          refusal->message);
    }

    // 4-5. From here on every way out releases the lease; until then it is noted with the
    // tunnel's files, for a start after a crash to release.
    writeLine(log, QStringLiteral("اجاره گرفته شد — ") + attempt->lease.endpoint);
    if (parts->keepLease)
        parts->keepLease(attempt->lease.id);
    if (isCancelled(stop) || !self) {
        writeLine(log, QStringLiteral("پیش از بالا آمدن رابط رها شد"));
        co_await releaseLease(parts, attempt->lease.id);
        throw TunnelError(TunnelFailure::setup, cancelledMessage(trial));
    }

    std::exception_ptr failure;
    bool undone = false;
    std::optional<Established> established;
    try {
        established = co_await raiseTunnel(attempt);
    } catch (const TunnelError&) {
        failure = std::current_exception();
        undone = true; // each TunnelError has cleaned up after itself
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Any other failure also ends the attempt cleanly: nothing built stays, the lease goes back.
        if (!undone)
            co_await undoAttempt(parts, attempt);
        std::rethrow_exception(failure);
    }
    co_return *established;
}

QCoro::Task<ConnectionController::Established> ConnectionController::raiseTunnel(std::shared_ptr<Attempt> attempt)
{
    QPointer self(this);
    const auto parts = m_parts;
    const ConnectionTiming timing = m_timing;
    ConnectionLog* log = attempt->log;
    const TunnelLease& lease = attempt->lease;
    const bool trial = attempt->trial;

    // 6. The game's exact names, looked up on this computer.
    // Callables are passed as named values: GCC 12 may destroy a temporary made inside a
    // co_await expression twice.
    const ConnectionLogSink sink = sinkFor(log);
    const HostLookup lookup = parts->lookup;
    const QString host = endpointHost(lease.endpoint);
    QStringList resolved;
    if (!trial)
        resolved = co_await resolveLeaseDomains(lease.domains, sink, lookup, host);

    // 7. The tunnel's own packets keep their usual path.
    attempt->pinned = true;
    const std::optional<EndpointPin> pin = co_await parts->pinEndpoint(host);
    // An endpoint given by name is known by address only now; it never joins its own tunnel.
    if (pin)
        resolved.removeAll(pin->address + QStringLiteral("/32"));
    writeLine(log, RouteManager::pinOutcomeLine(host, pin));
    if (!self)
        throw std::runtime_error("the connection was closed during its set-up");

    // 8. The local name server and the game's first ping target.
    if (!trial) {
        startNameServer(*attempt);
        const std::shared_ptr<CancelToken> noToken;
        QCoro::Task<QList<PingTarget>> fetching = m_targets.targets(attempt->gameId);
        const auto targets = co_await awaitUnlessCancelled(noToken, std::move(fetching), timing.targetListWait);
        if (targets && !targets->isEmpty())
            attempt->target = targets->constFirst();
    }

    // 9. The configuration. Only an IPv4 address becomes a route: a target given by host name
    // (or any other text) would make the engine refuse the whole file.
    TunnelConfig& config = attempt->config;
    config.lease = lease;
    config.keys = attempt->keys;
    config.extraPrefixes = resolved;
    if (attempt->target && parseDottedIPv4(attempt->target->address))
        config.extraPrefixes.append(attempt->target->address + QStringLiteral("/32"));
    if (attempt->nameServer && !routesEverything(lease))
        config.dnsOverride = kLoopback;

    // 10. Up, and traffic through it.
    attempt->bringUpStarted = true;
    std::optional<int> gatewayMs;
    std::exception_ptr raised;
    bool tunnelError = false;
    try {
        gatewayMs = co_await bringUpAndVerify(parts, timing, log, config, attempt->cancel, trial);
    } catch (const TunnelError&) {
        raised = std::current_exception();
        tunnelError = true;
    } catch (...) {
        raised = std::current_exception();
    }
    if (raised) {
        if (tunnelError) {
            stopServer(attempt->nameServer);
            co_await quietly(parts->unpinEndpoint());
        }
        std::rethrow_exception(raised);
    }

    // 11. The tunnel carried nothing: all of it goes again.
    if (!gatewayMs) {
        stopServer(attempt->nameServer);
        const bool cancelled = isCancelled(attempt->cancel);
        writeLine(log, cancelled ? QStringLiteral("امتحان نیمهکاره رها شد")
                             : QStringLiteral("شکست: تونل بالا آمد ولی ترافیکی رد نکرد"));
        co_await quietly(parts->takeDown());
        co_await quietly(parts->unpinEndpoint());
        co_await releaseLease(parts, lease.id);
        QString message;
        if (cancelled)
            message = cancelledMessage(trial);
        else if (attempt->relayId)
            message = QStringLiteral("از راه سرور واسط هم به مقصد نرسیدیم.");
        else
            message = QStringLiteral("به سرور مقصد نشد وصل شد. یک سرور واسط انتخاب کن.");
        throw TunnelError(TunnelFailure::setup, message);
    }
    if (!self)
        throw std::runtime_error("the connection was closed during its set-up");

    // 12. Up.
    writeLine(log, QStringLiteral("برقرار شد"));
    goLive(attempt);

    // 13. Kept alive and measured.
    if (!trial)
        co_await afterLive(attempt);

    Established established;
    established.gatewayMs = *gatewayMs;
    established.config = config;
    co_return established;
}

QCoro::Task<> ConnectionController::undoAttempt(std::shared_ptr<const ConnectionParts> parts,
                                                std::shared_ptr<Attempt> attempt)
{
    stopServer(attempt->nameServer);
    if (attempt->bringUpStarted)
        co_await quietly(parts->takeDown());
    if (attempt->pinned)
        co_await quietly(parts->unpinEndpoint());
    co_await releaseLease(parts, attempt->lease.id);
}

void ConnectionController::goLive(std::shared_ptr<Attempt> attempt)
{
    ++m_generation;
    m_active = attempt->config;
    stopNameServer();
    m_nameServer = std::move(attempt->nameServer);
}

}
