#include "connection/connection_controller.h"

#include "api/api_error.h"
#include "api/tunnel_keys.h"
#include "app/log_line.h"
#include "app/task_group.h"
#include "connection/bring_up_and_verify.h"
#include "connection/cancel_token.h"
#include "connection/connection_logging.h"
#include "connection/probe_route_trial.h"
#include "connection/tunnel_error.h"
#include "latency/live_target_probe.h"
#include "latency/ping_summary.h"
#include "latency/udp_pinger.h"
#include "routing/local_name_server.h"
#include "routing/name_server_steps.h"
#include "routing/route_manager.h"
#include "routing/tunnel_dns.h"
#include "routing/tunnel_route_set.h"
#include "tunnel/connection_log.h"

namespace velmora {

namespace {

const QString kLoopback = QStringLiteral("127.0.0.1");

void write(ConnectionLog* log, const QString& text)
{
    if (log)
        log->line(text);
}

ConnectionLogSink sinkFor(ConnectionLog* log)
{
    return [log](const QString& text) { write(log, text); };
}

QString endpointHost(const QString& endpoint)
{
    return endpoint.section(QLatin1Char(':'), 0, 0);
}

QString cancelledMessage(bool trial)
{
    return trial ? QStringLiteral("امتحان متوقف شد.") : QStringLiteral("اتصال لغو شد.");
}

void stopServer(std::unique_ptr<LocalNameServer>& server)
{
    if (!server)
        return;
    server->stop();
    server.release()->deleteLater(); // queries still in flight check the server before going on
}

// Teardown steps never raise; a stand-in or a future change that does must not stop the rest.
QCoro::Task<> quietly(QCoro::Task<> step)
{
    try {
        co_await std::move(step);
    } catch (...) {
        logLine(lcConnection(), QStringLiteral("برچیدن کامل نشد: ") + currentExceptionText());
    }
}

QCoro::Task<> releaseLease(std::shared_ptr<TunnelBackend> backend, QString leaseId)
{
    co_await backend->releaseLeaseQuietly(leaseId);
}

QCoro::Task<ConsoleAllocation> allocateOn(QPointer<ConnectionController> controller, std::optional<QString> preferred)
{
    if (!controller)
        throw ApiError(QStringLiteral("validation_failed"), QStringLiteral("اتصالی برقرار نیست."));
    co_return co_await controller->requestConsoleAllocation(std::move(preferred));
}

}

struct ConnectionController::Attempt
{
    std::shared_ptr<CancelToken> cancel;
    QString gameId;
    QString nodeId;
    std::optional<QString> relayId;
    bool trial = false;
    ConnectionLog* log = nullptr;

    TunnelKeyPair keys;
    TunnelLease lease;
    std::unique_ptr<LocalNameServer> nameServer;
    std::optional<PingTarget> target;
    TunnelConfig config;
    bool pinned = false;
    bool bringUpStarted = false;
};

ConnectionController::ConnectionController(ConnectionParts parts, ConnectionTiming timing, Revoked onRevoked,
                                           QObject* parent)
    : QObject(parent)
    , m_parts(std::make_shared<const ConnectionParts>(std::move(parts)))
    , m_timing(timing)
    , m_onRevoked(std::move(onRevoked))
    , m_renewal([backend = m_parts->backend](QString leaseId) { return backend->renewLease(std::move(leaseId)); },
                [this](const ApiError& error) { onRenewalRefused(error); })
    , m_statusPoll(m_parts->pingGateway,
                   StatusPoll::Timing{timing.statusPeriod, timing.statusGatewayPings, timing.statusTargetSteps,
                                      timing.statusTargetInterval})
    , m_targets([backend = m_parts->backend](QString gameId) { return backend->fetchPingTargets(std::move(gameId)); },
                m_parts->now, timing.targetListAge)
{
}

ConnectionController::~ConnectionController()
{
    m_renewal.stop();
    m_statusPoll.stop();
    closeLivePinger();
    stopNameServer();
}

QCoro::Task<TunnelConfig> ConnectionController::connect(std::shared_ptr<CancelToken> cancel, QString gameId,
                                                        QString nodeId, std::optional<QString> relayId)
{
    const Established established = co_await establish(std::move(cancel), std::move(gameId), std::move(nodeId),
                                                       std::move(relayId), false);
    co_return established.config;
}

QCoro::Task<ConnectionLog*> ConnectionController::log()
{
    if (!m_log) {
        QPointer self(this);
        const auto parts = m_parts;
        ConnectionLog* opened = parts->openLog ? co_await parts->openLog() : co_await openConnectionLog();
        if (!self)
            co_return opened;
        m_log = opened;
    }
    co_return m_log;
}

QCoro::Task<ConnectionController::Established> ConnectionController::establish(
    std::shared_ptr<CancelToken> cancel, QString gameId, QString nodeId, std::optional<QString> relayId, bool trial)
{
    QPointer self(this);
    const auto parts = m_parts;
    auto attempt = std::make_shared<Attempt>();
    attempt->cancel = cancel;
    attempt->gameId = gameId;
    attempt->nodeId = nodeId;
    attempt->relayId = relayId;
    attempt->trial = trial;

    // 1. Nothing of an earlier tunnel stays.
    co_await disconnect(true);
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
        write(log, QStringLiteral("اجاره گرفته نشد: ") + refusal->message);
        throw TunnelError(refusal->code == QStringLiteral("network_unreachable") ? TunnelFailure::network
                                                                                 : TunnelFailure::refused,
                          refusal->message);
    }

    // 4-5. From here on every way out releases the lease.
    write(log, QStringLiteral("اجاره گرفته شد — ") + attempt->lease.endpoint);
    if (isCancelled(cancel) || !self) {
        write(log, QStringLiteral("پیش از بالا آمدن رابط رها شد"));
        co_await parts->backend->releaseLeaseQuietly(attempt->lease.id);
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
    QStringList resolved;
    if (!trial)
        resolved = co_await resolveLeaseDomains(lease.domains, sink, lookup);

    // 7. The tunnel's own packets keep their usual path.
    const QString host = endpointHost(lease.endpoint);
    attempt->pinned = true;
    const std::optional<EndpointPin> pin = co_await parts->pinEndpoint(host);
    write(log, RouteManager::pinOutcomeLine(host, pin));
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

    // 9. The configuration.
    TunnelConfig& config = attempt->config;
    config.lease = lease;
    config.keys = attempt->keys;
    config.extraPrefixes = resolved;
    if (attempt->target)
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
        write(log, cancelled ? QStringLiteral("امتحان نیمهکاره رها شد")
                             : QStringLiteral("شکست: تونل بالا آمد ولی ترافیکی رد نکرد"));
        co_await quietly(parts->takeDown());
        co_await quietly(parts->unpinEndpoint());
        co_await parts->backend->releaseLeaseQuietly(lease.id);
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
    write(log, QStringLiteral("برقرار شد"));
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
    co_await parts->backend->releaseLeaseQuietly(attempt->lease.id);
}

void ConnectionController::goLive(std::shared_ptr<Attempt> attempt)
{
    ++m_generation;
    m_active = attempt->config;
    stopNameServer();
    m_nameServer = std::move(attempt->nameServer);
}

QCoro::Task<> ConnectionController::afterLive(std::shared_ptr<Attempt> attempt)
{
    QPointer self(this);
    const auto parts = m_parts;
    const quint64 generation = m_generation;
    const TunnelConfig config = attempt->config;

    m_renewal.start(config.lease.id, m_timing.renewalPeriod(config.lease.renewAfterSeconds),
                    [self, generation] { return self && self->m_generation == generation && self->m_active; });
    closeLivePinger();
    m_liveTarget = attempt->target;
    startStatusPoll(config);

    const QPointer<LocalNameServer> server = m_nameServer.get();
    const TunnelDns dns(parts->programs);
    if (!server || routesEverything(config.lease)) {
        co_await dns.flushDnsCache();
    } else {
        const ConnectionLogSink sink = sinkFor(attempt->log);
        const std::function<bool()> stillCurrent = [self, server] {
            return self && server && self->m_nameServer.get() == server.data();
        };
        co_await attachTunnelAddress(server, config.localAddress(), dns, sink, stillCurrent);
    }
    if (!self || self->m_generation != generation)
        co_return;
    if (parts->consoleShared && parts->consoleShared() && parts->reattachDirect) {
        QPointer<ConnectionController> controller(this);
        parts->reattachDirect([controller](std::optional<QString> preferred) { return allocateOn(controller, std::move(preferred)); },
                              QPointer<LocalNameServer>(m_nameServer.get()));
    }
}

void ConnectionController::startNameServer(Attempt& attempt)
{
    const auto parts = m_parts;
    if (!parts->startNameServer)
        return;
    const TunnelLease& lease = attempt.lease;
    const bool everything = routesEverything(lease);
    const bool console = parts->consoleShared && parts->consoleShared();
    if (everything)
        logLine(lcConnection(), QStringLiteral("مسیر همهچیز باز است؛ نامسرور محلی فقط برای کنسول."));

    ConnectionLog* log = attempt.log;
    auto handle = std::make_shared<QPointer<LocalNameServer>>();
    NameServerCallbacks callbacks;
    callbacks.onStatus = [log](const QString& text) { write(log, QStringLiteral("نامسرور محلی — ") + text); };
    callbacks.onGiveUp = [handle, dns = lease.dns, programs = parts->programs, log] {
        abandonLocalNameServer(*handle, dns, TunnelDns(programs), sinkFor(log));
    };
    auto server = parts->startNameServer(lease, everything || console, std::move(callbacks),
                                         [log](const QString& text) { write(log, QStringLiteral("مسیر زنده — ") + text); });
    if (server) {
        *handle = server.get();
        write(log, QStringLiteral("نامسرور محلی روی ") + server->listenerAddresses().join(QStringLiteral("، ")));
    }
    attempt.nameServer = std::move(server);
}

void ConnectionController::startStatusPoll(const TunnelConfig& config)
{
    QPointer self(this);
    const auto parts = m_parts;
    const quint64 generation = m_generation;
    const QString local = config.localAddress();

    StatusPoll::Link link;
    link.gateway = config.lease.gateway;
    link.localAddress = local;
    link.up = [self, generation] { return self && self->m_generation == generation && self->m_active; };
    link.liveTarget = [self]() -> std::optional<PingTarget> { return self ? self->m_liveTarget : std::nullopt; };
    link.probeTarget = [self, parts, local](PingTarget target) -> QCoro::Task<std::optional<int>> {
        std::shared_ptr<UdpPinger> udp;
        if (self && target.method == PingMethod::udp) {
            if (!self->m_livePinger)
                self->m_livePinger = makeUdpPinger(target); // made once, kept for the connection
            udp = self->m_livePinger;
        }
        return parts->probeTarget(std::move(target), local, std::move(udp));
    };
    link.onGatewayReading = [self](const PingReading& reading) {
        if (self && self->m_onGatewayReading)
            self->m_onGatewayReading(reading);
    };
    link.onTargetReading = [self](const PingReading& reading) {
        if (self && self->m_onTargetReading)
            self->m_onTargetReading(reading);
    };
    m_statusPoll.start(std::move(link));
}

QCoro::Task<> ConnectionController::disconnect(bool awaitRelease)
{
    const auto parts = m_parts;
    m_renewal.stop();
    m_statusPoll.stop();
    m_liveTarget.reset();
    closeLivePinger();
    stopNameServer();
    std::optional<QString> leaseId;
    if (m_active)
        leaseId = m_active->lease.id;
    m_active.reset();
    ++m_generation;

    co_await quietly(parts->takeDown());
    co_await quietly(parts->unpinEndpoint());
    if (!leaseId)
        co_return;
    if (awaitRelease)
        co_await releaseLease(parts->backend, *leaseId);
    else
        releaseLease(parts->backend, *leaseId); // goes on by itself; the shell does not wait for the backend
}

void ConnectionController::onRenewalRefused(const ApiError& error)
{
    dropAfterRefusedRenewal(error.message);
}

QCoro::Task<> ConnectionController::dropAfterRefusedRenewal(QString message)
{
    // The backend no longer knows this lease: it is not released, and the pin waits for the
    // next disconnect.
    const auto parts = m_parts;
    const Revoked onRevoked = m_onRevoked;
    m_renewal.stop();
    m_statusPoll.stop();
    m_liveTarget.reset();
    closeLivePinger();
    stopNameServer();
    m_active.reset();
    ++m_generation;
    co_await quietly(parts->takeDown());
    if (onRevoked)
        onRevoked(message);
}

void ConnectionController::dispose()
{
    m_renewal.stop();
    m_statusPoll.stop();
    closeLivePinger();
    stopNameServer();
    m_parts->backend->close();
}

QCoro::Task<QList<PingTarget>> ConnectionController::pingTargets(QString gameId)
{
    return m_targets.targets(std::move(gameId));
}

QCoro::Task<bool> ConnectionController::probeUsable()
{
    if (m_active)
        co_return false;
    const auto parts = m_parts;
    if (!parts->probeAvailable)
        co_return false;
    co_return co_await parts->probeAvailable();
}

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
    if (!answers.isEmpty()) {
        answers.append(up->gatewayMs);
        result = median(answers);
    }
    if (self)
        co_await disconnect();
    co_return result;
}

QCoro::Task<> ConnectionController::tryRoutesWithProbe(std::shared_ptr<CancelToken> cancel, QString gameId,
                                                       QList<ProbeRoute> routes, std::function<void(int)> onStart,
                                                       std::function<void(int, std::optional<int>)> onResult)
{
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
    co_await ProbeRouteTrial::run(parts, timing, log, std::move(cancel), std::move(gameId), std::move(routes),
                                  std::move(onStart), std::move(onResult));
}

QCoro::Task<ConsoleAllocation> ConnectionController::requestConsoleAllocation(std::optional<QString> preferred)
{
    const std::shared_ptr<TunnelBackend> backend = m_parts->backend;
    std::optional<QString> leaseId;
    if (m_active)
        leaseId = m_active->lease.id;
    co_return co_await backend->requestConsoleAllocation(leaseId, std::move(preferred));
}

QCoro::Task<> ConnectionController::releaseConsoleAllocation()
{
    const std::shared_ptr<TunnelBackend> backend = m_parts->backend;
    std::optional<QString> leaseId;
    if (m_active)
        leaseId = m_active->lease.id;
    co_await backend->releaseConsoleAllocation(leaseId);
}

void ConnectionController::stopNameServer()
{
    stopServer(m_nameServer);
}

void ConnectionController::closeLivePinger()
{
    if (m_livePinger)
        m_livePinger->close();
    m_livePinger.reset();
}

}
