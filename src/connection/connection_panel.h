#pragma once
#include "app/lingering_activity_hold.h"
#include "connection/home_measurements.h"
#include "connection/ping_orb_state.h"
#include "latency/live_ping.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>

namespace velmora {
class CancelToken;
class ConnectionController;
class MainShellState;
class Notices;
class SessionReporter;
class ShellCatalogue;
class WindowActivity;

// The user's side of the connection: the orb's four states and the handlers behind it
// (connect, cancel, disconnect, a game change), the play session around a connection,
// the notices that report failures, the live latency while connected and the home page's
// measurements while off. It asks the connection controller for everything and never
// touches the tunnel itself.
class ConnectionPanel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(velmora::MainShellState* shellState READ shellState WRITE setShellState NOTIFY shellStateChanged)
    Q_PROPERTY(velmora::ShellCatalogue* catalogue READ catalogue WRITE setCatalogue NOTIFY catalogueChanged)
    Q_PROPERTY(int orbState READ orbStateValue NOTIFY stateChanged)
    // Milliseconds since the epoch, 0 when not connected.
    Q_PROPERTY(qint64 connectedSince READ connectedSinceMs NOTIFY stateChanged)
    Q_PROPERTY(QVariant liveLatency READ liveLatency NOTIFY liveChanged)
    Q_PROPERTY(QVariant liveJitter READ liveJitter NOTIFY liveChanged)
    Q_PROPERTY(bool liveFromGame READ liveFromGame NOTIFY liveChanged)
    Q_PROPERTY(QVariantList history READ historyValues NOTIFY liveChanged)
    Q_PROPERTY(QVariantMap latencyCard READ latencyCard NOTIFY liveChanged)
    Q_PROPERTY(QVariantMap jitterCard READ jitterCard NOTIFY liveChanged)
    Q_PROPERTY(QVariantMap qualityCard READ qualityCard NOTIFY liveChanged)
    // The latency before connecting next to the one through the tunnel, to the same target.
    Q_PROPERTY(QVariantMap gainCard READ gainCard NOTIFY liveChanged)
    Q_PROPERTY(velmora::HomeMeasurements* measurements READ measurements CONSTANT)
    // While a dead connection is built again: the attempt under way (0 before the first) and
    // how many there are; 0 and 0 otherwise.
    Q_PROPERTY(int reconnectAttempt READ reconnectAttempt NOTIFY stateChanged)
    Q_PROPERTY(int reconnectAttempts READ reconnectAttempts NOTIFY stateChanged)

public:
    // What the panel reads from the rest of the program; each lookup is made when needed,
    // since the per-login objects come and go.
    struct Sources
    {
        std::function<ConnectionController*()> controller;
        std::function<SessionReporter*()> reporter;
        std::function<std::optional<QString>()> gameId;
        std::function<std::optional<QString>()> exitNode;
        std::function<std::optional<QString>()> viaNode;
        // Told after every change of the connection's state (the console sharing's inputs).
        std::function<void(ConnectionController*)> connectionChanged;
        // The latency to the internet before the tunnel, for the play session's start.
        std::function<QCoro::Task<std::optional<int>>()> baseline;
        std::function<QDateTime()> now;
        HomeMeasurements::Sources measurements;
    };

    static constexpr int kCancelIgnoredMs = 600;

    // From QML: the process's root and its per-login objects.
    explicit ConnectionPanel(QObject* parent = nullptr);
    ConnectionPanel(Sources sources, WindowActivity& activity, Notices& notices, QObject* parent = nullptr);
    ~ConnectionPanel() override;

    MainShellState* shellState() const { return m_shellState; }
    void setShellState(MainShellState* state);
    ShellCatalogue* catalogue() const { return m_catalogue; }
    void setCatalogue(ShellCatalogue* catalogue);

    PingOrbState state() const { return m_state; }
    int orbStateValue() const { return int(m_state); }
    std::optional<QDateTime> connectedSince() const { return m_connectedSince; }
    qint64 connectedSinceMs() const { return m_connectedSince ? m_connectedSince->toMSecsSinceEpoch() : 0; }
    const LivePing& live() const { return m_live; }
    QVariant liveLatency() const;
    QVariant liveJitter() const;
    bool liveFromGame() const { return m_live.fromGame(); }
    QVariantList historyValues() const;
    QVariantMap latencyCard() const;
    QVariantMap jitterCard() const;
    QVariantMap qualityCard() const;
    QVariantMap gainCard() const;
    // The game target's latency measured before connecting, when it was measured on the
    // target the tunnel is measured on; and that target's latency through the tunnel.
    std::optional<int> directLatency() const;
    std::optional<int> tunnelLatency() const;
    HomeMeasurements* measurements() const { return m_measurements.get(); }
    bool holdingWindow() const { return m_busyHold.holding(); }
    bool reconnecting() const { return m_reconnecting; }
    int reconnectAttempt() const { return m_reconnecting ? m_reconnectAttempt : 0; }
    int reconnectAttempts() const { return m_reconnecting ? m_reconnectAttempts : 0; }

    // The orb's handlers.
    Q_INVOKABLE void connectTunnel();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void disconnectTunnel();
    // A game chosen on the games screen, in any state.
    Q_INVOKABLE void chooseGame(const QString& gameId);
    // The route test may open only while off; otherwise says why. False also with no servers.
    Q_INVOKABLE bool mayOpenRouteTest();
    // The home page's refresh control (forced) and the shell's own triggers (not forced).
    Q_INVOKABLE void refresh(bool force);
    // After the shell's first frame.
    Q_INVOKABLE void start();

    // What the controller measures every few seconds while connected.
    void feedGatewayReading(const PingReading& reading);
    void feedTargetReading(const PingReading& reading);

    QCoro::Task<> runConnect();
    QCoro::Task<> runDisconnect();

Q_SIGNALS:
    void shellStateChanged();
    void catalogueChanged();
    void stateChanged();
    void liveChanged();

private:
    void setState(PingOrbState state);
    void resetLive();
    QCoro::Task<> endCancelled(std::shared_ptr<CancelToken> token);
    void failConnect(const QString& message, bool network);
    // The controller took a live tunnel down by itself (the engine died, the lease is gone).
    void onTunnelLost(const QString& message);
    // The controller found the live tunnel dead and builds it again; the play session goes on.
    void onReconnecting(int attempt, int attempts);
    void onReconnected();
    // The connection is over for good: off, the play session ends once.
    void endConnection(std::optional<int> pingAfter);
    void wireController();
    bool homeShown() const;
    static Sources sourcesOfRoot();

    Sources m_sources;
    WindowActivity& m_activity;
    Notices& m_notices;
    QPointer<MainShellState> m_shellState;
    QPointer<ShellCatalogue> m_catalogue;
    PingOrbState m_state = PingOrbState::off;
    std::shared_ptr<CancelToken> m_attempt;
    std::optional<QDateTime> m_connectStartedAt;
    std::optional<QDateTime> m_connectedSince;
    LivePing m_live;
    LingeringActivityHold m_busyHold;
    std::unique_ptr<HomeMeasurements> m_measurements;
    QPointer<ConnectionController> m_wiredController;
    bool m_reconnecting = false;
    int m_reconnectAttempt = 0;
    int m_reconnectAttempts = 0;
    std::optional<int> m_pingBeforeDeath; // the last gateway median of the dead tunnel
};

}
