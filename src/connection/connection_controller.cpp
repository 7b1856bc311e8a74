/*
 * Keeps a tunnel running once it has been established, and takes it down when asked to or when it
 * fails. afterLive saves the request and starts the dead-connection check, lease renewal and
 * status poll, then sets up DNS for the tunnel. Death signs, a refused renewal or a vanished
 * engine lead to reconnect, endLost or dropAfterRefusedRenewal. m_generation goes up on every
 * teardown and every goLive. Each callback captures the generation it was started under, so a late
 * timer or reading from an earlier tunnel sees a mismatch and does nothing.
 */
#include "connection/connection_controller.h"

#include "api/api_error.h"
#include "app/log_line.h"
#include "latency/cancel_token.h"
#include "connection/connection_attempt.h"
#include "connection/connection_logging.h"
#include "connection/connection_steps.h"
#include "connection/name_server_launch.h"
#include "latency/live_target_probe.h"
#include "latency/udp_pinger.h"
#include "routing/local_name_server.h"
#include "routing/name_server_steps.h"
#include "routing/tunnel_dns.h"
#include "routing/tunnel_route_set.h"
#include "tunnel/connection_log.h"

namespace velmora {

namespace {

using namespace connectionSteps;

// The first text goes to the log. The three notices reach m_onLost after the teardown; the
// lease-gone notice is chosen only for a 404 renewal refusal.
const QString kLostEngineLog = QStringLiteral("تونل از کار افتاد — اتصال برچیده شد");
const QString kLostEngineNotice = QStringLiteral("تونل از کار افتاد و اتصال قطع شد. دوباره وصل شو.");
const QString kDeadLinkNotice = QStringLiteral("تونل دیگر جواب نمی‌داد و اتصال قطع شد. دوباره وصل شو.");
const QString kLeaseGoneNotice = QStringLiteral("اجارهی تونل روی سرور تمام شده بود و اتصال قطع شد. دوباره وصل شو.");

// Given to reattachDirect, so it holds only a QPointer. Once the controller is destroyed, each
// later allocation request throws a validation_failed ApiError instead of calling into a freed
// object.
QCoro::Task<ConsoleAllocation> allocateOn(QPointer<ConnectionController> controller, std::optional<QString> preferred)
{
    if (!controller)
        throw ApiError(QStringLiteral("validation_failed"), QStringLiteral("اتصالی برقرار نیست."));
    co_return co_await controller->requestConsoleAllocation(std::move(preferred));
}

}

// m_parts is declared before the later members, so it exists when their initialisers read
// m_parts->backend. The renewal and target fetches capture the backend shared_ptr, not this; only
// the refusal handler calls back into the controller.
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
    watchSystem();
}

// Stops work synchronously and awaits nothing, so neither the lease release nor parts->takeDown
// runs from here.
ConnectionController::~ConnectionController()
{
    if (m_reconnect)
        m_reconnect->cancel();
    m_renewal.stop();
    m_statusPoll.stop();
    closeLivePinger();
    stopNameServer();
}

// The same as establish with trial set to false; the measured gateway latency is dropped.
QCoro::Task<TunnelConfig> ConnectionController::connect(std::shared_ptr<CancelToken> cancel, QString gameId,
                                                        QString nodeId, std::optional<QString> relayId)
{
    const Established established = co_await establish(std::move(cancel), std::move(gameId), std::move(nodeId),
                                                       std::move(relayId), false);
    co_return established.config;
}

// Opens the log lazily, at most once while the controller lives. If the controller is destroyed
// during the open, the log is still returned but not stored.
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

// parts, generation and config are copied before the first co_await, so they stay usable if a
// teardown or destruction happens while DNS work is pending.
QCoro::Task<> ConnectionController::afterLive(std::shared_ptr<Attempt> attempt)
{
    QPointer self(this);
    const auto parts = m_parts;
    const quint64 generation = m_generation;
    const TunnelConfig config = attempt->config;

    // The connection as asked for, to be built again should it die; watched from now on.
    m_request = Request{attempt->gameId, attempt->nodeId, attempt->relayId};
    m_deadCheck.start(std::nullopt);
    watchRoute(generation); // the route it goes out by, read once it is known

    // The guard makes renewal stop by itself once a teardown raises m_generation or clears
    // m_active.
    m_renewal.start(config.lease.id, m_timing.renewalPeriod(config.lease.renewAfterSeconds),
                    [self, generation] { return self && self->m_generation == generation && self->m_active; });
    closeLivePinger();
    m_liveTarget = attempt->target;
    startStatusPoll(config);

    const QPointer<LocalNameServer> server = m_nameServer.get();
    const TunnelDns dns = tunnelDnsOf(*parts);
    // With no name server (a trial, or one that never started) or a lease that routes everything,
    // only the DNS cache is flushed. Otherwise the server is attached to the tunnel address, and
    // stillCurrent stops that work if m_nameServer is replaced meanwhile.
    if (!server || routesEverything(config.lease)) {
        co_await dns.flushDnsCache();
    } else {
        const ConnectionLogSink sink = sinkFor(attempt->log);
        const std::function<bool()> stillCurrent = [self, server] {
            return self && server && self->m_nameServer.get() == server.data();
        };
        co_await attachTunnelAddress(server, config.localAddress(), dns, sink, stillCurrent);
    }
    // A teardown during the DNS step raised the generation, so the console reattachment must not
    // run for a tunnel that is gone.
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
    attempt.nameServer = launchNameServer(*m_parts, attempt.lease, attempt.log);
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
    // The UDP pinger is made on the first UDP probe and shared by later probes until
    // closeLivePinger. Other probe methods are given a null pinger.
    link.probeTarget = [self, parts, local](PingTarget target) -> QCoro::Task<std::optional<int>> {
        std::shared_ptr<UdpPinger> udp;
        if (self && target.method == PingMethod::udp) {
            if (!self->m_livePinger)
                self->m_livePinger = makeUdpPinger(target); // made once, kept for the connection
            udp = self->m_livePinger;
        }
        return parts->probeTarget(std::move(target), local, std::move(udp));
    };
    // The user's sink may destroy the controller, which is why self is checked again before
    // feeding the check. Example: 5 attempts with 2 lost passes 3 answered pings.
    link.onGatewayReading = [self, generation](const PingReading& reading) {
        if (!self)
            return;
        if (self->m_onGatewayReading)
            self->m_onGatewayReading(reading);
        if (self)
            self->onDeathSign(generation, self->m_deadCheck.gatewayReading(reading.attempts() - reading.lost()));
    };
    link.onTargetReading = [self](const PingReading& reading) {
        if (self && self->m_onTargetReading)
            self->m_onTargetReading(reading);
    };
    if (parts->tunnelAlive)
        link.alive = [parts, local] { return parts->tunnelAlive(local); };
    // While the dead check is watching, a vanished engine is handled as a death sign (possibly a
    // rebuild). Otherwise it ends the connection at once.
    link.onGone = [self, generation] {
        if (!self)
            return;
        if (self->m_deadCheck.watching())
            self->onDeathSign(generation, self->m_deadCheck.engineDied());
        else
            self->endLost(generation, kLostEngineLog, kLostEngineNotice);
    };
    m_statusPoll.start(std::move(link));
}

void ConnectionController::onDeathSign(quint64 generation, std::optional<DeathSign> sign)
{
    // Signs from an earlier tunnel, or arriving after a teardown, are dropped.
    if (!sign || generation != m_generation || !m_active)
        return;
    if (m_reconnect) {
        // The rebuilt connection is live but still reopening: kept for the rebuild's end.
        m_signDuringRebuild = *sign;
        return;
    }
    writeLine(m_log, deathSignLogText(*sign));
    // Rebuilding is allowed when no reconnectAllowed predicate is given.
    if (!m_parts->reconnectAllowed || m_parts->reconnectAllowed()) {
        reconnect(); // reports its own failures
        return;
    }
    // Not to be rebuilt: a wake or a new route may well have left the tunnel working, so
    // only its silence or a dead engine ends it.
    switch (*sign) {
    case DeathSign::resumed:
    case DeathSign::routeChanged:
        m_deadCheck.start(std::nullopt);
        watchRoute(generation);
        return;
    case DeathSign::engineDied:
        endLost(generation, kLostEngineLog, kLostEngineNotice);
        return;
    case DeathSign::gatewaySilent:
        endLost(generation, QStringLiteral("اتصال برچیده شد"), kDeadLinkNotice);
        return;
    }
}

void ConnectionController::stopAttempts()
{
    // Loops over a copy, so handlers run by cancel() that change m_attempts cannot disturb the
    // loop.
    const auto attempts = m_attempts;
    for (const std::shared_ptr<CancelToken>& attempt : attempts)
        attempt->cancel();
}

QCoro::Task<> ConnectionController::disconnect(bool awaitRelease)
{
    QPointer self(this);
    // A rebuild under way stops too; the caller says what the user sees.
    if (m_reconnect)
        m_reconnect->cancel();
    // An attempt still being set up stops, and its own undoing ends before anything here is
    // taken down: otherwise its late steps could bring a tunnel up after this teardown.
    stopAttempts();
    // Waits behind any attempt that holds the tunnel turn, so its unwinding ends before this
    // teardown starts.
    const std::shared_ptr<NodeLeaseTurn> turn = co_await m_turns.waitTurn(kTunnelWork);
    const NodeLeaseQueue::TurnHolder holder(turn);
    if (!self)
        co_return;
    co_await tearDownLive(awaitRelease);
}

// Local timers and the pinger stop first. The generation then goes up, so callbacks still in
// flight see a stale tunnel. takeDown and unpin run even with no active tunnel; the lease is
// released only when one was active.
QCoro::Task<> ConnectionController::tearDownLive(bool awaitRelease)
{
    const auto parts = m_parts;
    m_deadCheck.stop();
    m_routeSettle.stop();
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
        co_await releaseLease(parts, *leaseId);
    else
        releaseLease(parts, *leaseId); // goes on by itself; the shell does not wait for the backend
}

void ConnectionController::onRenewalRefused(const ApiError& error)
{
    // Only a session that is no longer valid signs the user out; any other refusal ends
    // this connection and keeps the login.
    if (error.code == QStringLiteral("unauthorized") || error.code == QStringLiteral("session_revoked")) {
        dropAfterRefusedRenewal(error.message);
        return;
    }
    // A 404 means the lease is gone on the server. Any other status shows the backend's own
    // message.
    const QString notice = error.status == 404 ? kLeaseGoneNotice : error.message;
    // m_generation is read now, so endLost acts on the tunnel that is live at the time of the
    // refusal.
    endLost(m_generation, QStringLiteral("تمدید اجاره پذیرفته نشد: ") + error.message, notice);
}

QCoro::Task<> ConnectionController::endLost(quint64 generation, QString logText, QString message)
{
    QPointer self(this);
    // Doubles as the duplicate guard: a second end for the same tunnel finds the generation
    // already raised by the first teardown.
    if (generation != m_generation || !m_active)
        co_return; // already taken down, or another tunnel since
    writeLine(m_log, logText);
    // Passing false lets the lease release run in the background, so the user is told without
    // waiting for the backend.
    co_await disconnect(false);
    if (self && self->m_onLost)
        self->m_onLost(message);
}

// Unlike tearDownLive, this does not wait for the tunnel turn, unpin the endpoint or release the
// lease. The members it needs are copied to locals because they are read after the await.
QCoro::Task<> ConnectionController::dropAfterRefusedRenewal(QString message)
{
    // The backend no longer knows this lease: it is not released, and the pin waits for the
    // next disconnect.
    const auto parts = m_parts;
    const Revoked onRevoked = m_onRevoked;
    m_deadCheck.stop();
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
    if (leaseId && parts->forgetLease)
        parts->forgetLease(*leaseId); // the backend has dropped it; nothing to release later
    if (onRevoked)
        onRevoked(message);
}

// Waits for no turn and releases no lease. The backend client is closed, so later backend calls
// through this controller go to a closed client.
void ConnectionController::dispose()
{
    if (m_reconnect)
        m_reconnect->cancel();
    m_deadCheck.stop();
    m_renewal.stop();
    m_statusPoll.stop();
    closeLivePinger();
    stopNameServer();
    m_parts->backend->close();
}

QCoro::Task<QList<PingTarget>> ConnectionController::pingTargets(QString gameId)
{
    // The cache fetches again only once its held list is older than targetListAge.
    return m_targets.targets(std::move(gameId));
}

QCoro::Task<ConsoleAllocation> ConnectionController::requestConsoleAllocation(std::optional<QString> preferred)
{
    const std::shared_ptr<TunnelBackend> backend = m_parts->backend;
    std::optional<QString> leaseId;
    // When not connected the lease id is empty; the backend decides the refusal.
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
    // Closed before the reset, because a probe in flight may still hold a copy of the shared_ptr
    // and keep the pinger object alive.
    if (m_livePinger)
        m_livePinger->close();
    m_livePinger.reset();
}

}
