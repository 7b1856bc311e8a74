#pragma once
#include "api/records/console_allocation.h"
#include "api/records/ping_target.h"
#include "connection/connection_parts.h"
#include "connection/connection_timing.h"
#include "connection/dead_connection_check.h"
#include "connection/lease_renewal.h"
#include "connection/node_lease_queue.h"
#include "connection/ping_target_cache.h"
#include "latency/probe_route.h"
#include "connection/status_poll.h"
#include "latency/ping_reading.h"
#include "tunnel/tunnel_config.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

namespace velmora {

class CancelToken;
class ConnectionLog;
class LocalNameServer;
class UdpPinger;

// The live connection of one login: turns a request to connect a game through an exit
// server (optionally via a relay) into a working tunnel and back. Leases the tunnel, pins
// the route to its server, resolves the game's names and starts the local name server,
// brings the engine up and proves traffic passes by pinging the gateway; then renews the
// lease and measures the link every few seconds until it is taken down. Every step goes to
// the connection log. Holds no user-interface state.
class ConnectionController : public QObject
{
    Q_OBJECT
public:
    struct Established
    {
        int gatewayMs = 0;
        TunnelConfig config;
    };
    using ReadingSink = std::function<void(const PingReading&)>;
    using Revoked = std::function<void(const QString& message)>;

    ConnectionController(ConnectionParts parts, ConnectionTiming timing = {}, Revoked onRevoked = {},
                         QObject* parent = nullptr);
    ~ConnectionController() override;

    // A connection for the user; raises TunnelError (and lets other failures through after
    // tearing down what was built).
    QCoro::Task<TunnelConfig> connect(std::shared_ptr<CancelToken> cancel, QString gameId, QString nodeId,
                                      std::optional<QString> relayId);
    QCoro::Task<Established> establish(std::shared_ptr<CancelToken> cancel, QString gameId, QString nodeId,
                                       std::optional<QString> relayId, bool trial);
    // Full teardown; never raises. An attempt still being set up is stopped first, and the
    // teardown waits until it has unwound. Without `awaitRelease` the lease is released in
    // the background.
    QCoro::Task<> disconnect(bool awaitRelease = true);
    // At logout or when the login's services are rebuilt: timers, prober, name server and
    // the backend client end.
    void dispose();

    // The game's ping targets, fetched again once the held list is 30 minutes old.
    QCoro::Task<QList<PingTarget>> pingTargets(QString gameId);
    // False while connected; otherwise whether the engine offers its interface-less probe.
    QCoro::Task<bool> probeUsable();
    // The route's latency measured through a real tunnel brought up and down again; none
    // while connected, when cancelled or when the route fails.
    QCoro::Task<std::optional<int>> tryRouteWithTunnel(std::shared_ptr<CancelToken> cancel, QString gameId,
                                                       QString nodeId, std::optional<QString> relayId);
    // Several routes at once through the engine's probe; each result is reported by index.
    QCoro::Task<> tryRoutesWithProbe(std::shared_ptr<CancelToken> cancel, QString gameId, QList<ProbeRoute> routes,
                                     std::function<void(int)> onStart,
                                     std::function<void(int, std::optional<int>)> onResult);

    // The console's address inside the current lease; refused with "validation_failed"
    // while not connected.
    QCoro::Task<ConsoleAllocation> requestConsoleAllocation(std::optional<QString> preferred);
    // Never raises; nothing without a lease.
    QCoro::Task<> releaseConsoleAllocation();

    bool isConnected() const { return m_active.has_value(); }
    const std::optional<TunnelConfig>& activeConfig() const { return m_active; }
    LocalNameServer* nameServer() const { return m_nameServer.get(); }
    const std::optional<PingTarget>& liveTarget() const { return m_liveTarget; }
    TunnelBackend& backend() const { return *m_parts->backend; }

    void setOnGatewayReading(ReadingSink sink) { m_onGatewayReading = std::move(sink); }
    void setOnTargetReading(ReadingSink sink) { m_onTargetReading = std::move(sink); }
    // The live tunnel ended without being asked to (the engine died, the lease is gone);
    // told with the Persian text for the user after the teardown.
    void setOnLost(std::function<void(const QString& message)> sink) { m_onLost = std::move(sink); }
    // The live tunnel was found dead and is being built again (same game, exit and relay):
    // told with attempt 0 when found, then with each attempt's number out of the attempts;
    // then either `reconnected`, or `lost` with the last failure's message after the last
    // attempt. A disconnect stops the rebuilding and tells neither.
    using ReconnectSink = std::function<void(int attempt, int attempts)>;
    void setOnReconnecting(ReconnectSink sink) { m_onReconnecting = std::move(sink); }
    void setOnReconnected(std::function<void()> sink) { m_onReconnected = std::move(sink); }
    bool isReconnecting() const { return m_reconnect != nullptr; }
    // The attempt under way while rebuilding (1-based), 0 before the first.
    int reconnectAttempt() const { return m_reconnectAttempt; }

private:
    struct Attempt;
    QCoro::Task<Established> raiseTunnel(std::shared_ptr<Attempt> attempt);
    static QCoro::Task<> undoAttempt(std::shared_ptr<const ConnectionParts> parts, std::shared_ptr<Attempt> attempt);
    void goLive(std::shared_ptr<Attempt> attempt);
    QCoro::Task<> afterLive(std::shared_ptr<Attempt> attempt);
    QCoro::Task<ConnectionLog*> log();
    void startNameServer(Attempt& attempt);
    void stopNameServer();
    void closeLivePinger();
    QCoro::Task<> dropAfterRefusedRenewal(QString message);
    QCoro::Task<> tearDownLive(bool awaitRelease);
    // Stops every attempt started and not yet ended.
    void stopAttempts();
    // The live tunnel ended by itself: taken down (lease released), then the user is told.
    QCoro::Task<> endLost(quint64 generation, QString logText, QString message);
    void startStatusPoll(const TunnelConfig& config);
    // A sign that the live tunnel is dead: rebuilt, or ended when the user does not want that.
    void onDeathSign(quint64 generation, std::optional<DeathSign> sign);
    QCoro::Task<> reconnect();
    QCoro::Task<> reconnectSteps(std::shared_ptr<CancelToken> stop);
    QCoro::Task<> watchRoute(quint64 generation);
    void watchSystem();
    void onRenewalRefused(const ApiError& error);

    std::shared_ptr<const ConnectionParts> m_parts;
    ConnectionTiming m_timing;
    Revoked m_onRevoked;
    ConnectionLog* m_log = nullptr;
    std::optional<TunnelConfig> m_active;
    quint64 m_generation = 0; // changes whenever the live tunnel does
    std::unique_ptr<LocalNameServer> m_nameServer;
    std::optional<PingTarget> m_liveTarget;
    std::shared_ptr<UdpPinger> m_livePinger;
    LeaseRenewal m_renewal;
    StatusPoll m_statusPoll;
    PingTargetCache m_targets;
    ReadingSink m_onGatewayReading;
    ReadingSink m_onTargetReading;
    std::function<void(const QString& message)> m_onLost;
    ReconnectSink m_onReconnecting;
    std::function<void()> m_onReconnected;
    // What the live connection was asked for, so a dead one can be built again.
    struct Request
    {
        QString gameId;
        QString nodeId;
        std::optional<QString> relayId;
    };
    std::optional<Request> m_request;
    DeadConnectionCheck m_deadCheck;
    std::shared_ptr<CancelToken> m_reconnect; // set while rebuilding
    // A sign of death of the rebuilt connection while it still reopened its addresses: it
    // starts another rebuild once this one is over.
    std::optional<DeathSign> m_signDuringRebuild;
    int m_reconnectAttempt = 0;
    QTimer m_routeSettle;
    // The tunnel's work (an attempt, a teardown) runs one piece at a time, in call order.
    static inline const QString kTunnelWork = QStringLiteral("tunnel");
    NodeLeaseQueue m_turns;
    QList<std::shared_ptr<CancelToken>> m_attempts;
};

}
