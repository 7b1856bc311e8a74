/*
 * Drives the home screen's connection orb. User taps become connect, cancel and disconnect runs on
 * the current ConnectionController, and the orb state (off, connecting, on, disconnecting) is
 * pushed to the shell state and to the console sharing inputs. wireController hooks the
 * controller's reading, lost and reconnect callbacks once per controller object, each guarded by a
 * QPointer, so a callback that arrives after the panel is gone does nothing. A rebuild started by
 * the controller shows as connecting with m_reconnecting set, and the lost, reconnected, cancel
 * and disconnect paths branch on that flag. m_attempt holds the token of the connect in progress,
 * and cancelled endings act only while that token is still the current one.
 */
#include "connection/connection_panel.h"

#include "app/app_root.h"
#include "app/main_shell_state.h"
#include "app/notices.h"
#include "app/session_reporter.h"
#include "app/shell_catalogue.h"
#include "app/window_activity.h"
#include "latency/cancel_token.h"
#include "connection/connection_controller.h"
#include "connection/connection_logging.h"
#include "connection/console_sharing_inputs.h"
#include "connection/tunnel_error.h"
#include "latency/ping_probe.h"
#include "latency/ping_summary.h"
#include "latency/target_burst.h"
#include "sharing/console_sharing.h"
#include "connection/monitor_cards.h"

namespace velmora {

namespace {
// An empty optional becomes an invalid QVariant, so the view gets "no value" rather than a zero.
QVariant optionalValue(std::optional<int> value)
{
    return value ? QVariant(*value) : QVariant();
}

// Said when a connect fails for a reason the controller did not put into words.
QString unexpectedFailureText()
{
    return QStringLiteral("اتصال برقرار نشد. دوباره امتحان کن.");
}
}

ConnectionPanel::ConnectionPanel(QObject* parent)
    : ConnectionPanel(sourcesOfRoot(), WindowActivity::instance(), Notices::instance(), parent)
{
}

ConnectionPanel::ConnectionPanel(Sources sources, WindowActivity& activity, Notices& notices, QObject* parent)
    : QObject(parent)
    , m_sources(std::move(sources))
    , m_activity(activity)
    , m_notices(notices)
    , m_busyHold(activity)
{
    // The lambda lets measurements run only while the orb is off, so measuring never competes with
    // a tunnel in any other state.
    m_measurements = std::make_unique<HomeMeasurements>(
        m_sources.measurements, [this] { return m_state == PingOrbState::off; }, this);
    connect(m_measurements.get(), &HomeMeasurements::gameChangedWhileMeasuring, this, [this] { refresh(false); });
    // Only becoming active refreshes; losing focus stops nothing already running, but refresh
    // itself refuses to start while unfocused.
    connect(&m_activity, &WindowActivity::changed, this, [this](bool active) {
        if (active)
            refresh(false);
    });
}

ConnectionPanel::~ConnectionPanel() = default;

// Connections to the previous shell state are dropped so its tab changes stop refreshing this
// panel, and a new shell state is told right away whether the connection is on.
void ConnectionPanel::setShellState(MainShellState* state)
{
    if (state == m_shellState)
        return;
    if (m_shellState)
        disconnect(m_shellState, nullptr, this, nullptr);
    m_shellState = state;
    if (m_shellState) {
        connect(m_shellState, &MainShellState::currentTabChanged, this, [this] {
            if (m_shellState && m_shellState->currentTab() == MainShellState::Home)
                refresh(false);
        });
        m_shellState->setConnectionOn(m_state == PingOrbState::on);
    }
    Q_EMIT shellStateChanged();
}

void ConnectionPanel::setCatalogue(ShellCatalogue* catalogue)
{
    if (catalogue == m_catalogue)
        return;
    m_catalogue = catalogue;
    Q_EMIT catalogueChanged();
}

QVariant ConnectionPanel::liveLatency() const
{
    return m_live.reading() ? optionalValue(median(*m_live.reading())) : QVariant();
}

QVariant ConnectionPanel::liveJitter() const
{
    return m_live.reading() ? optionalValue(jitter(*m_live.reading())) : QVariant();
}

QVariantList ConnectionPanel::historyValues() const
{
    QVariantList values;
    for (const std::optional<int>& entry : m_live.history())
        values.append(optionalValue(entry));
    return values;
}

QVariantMap ConnectionPanel::latencyCard() const
{
    return monitor_cards::latencyCard(m_live);
}

QVariantMap ConnectionPanel::jitterCard() const
{
    return monitor_cards::jitterCard(m_live);
}

QVariantMap ConnectionPanel::qualityCard() const
{
    return monitor_cards::qualityCard(m_live);
}

// The pre-connect measurement counts only when it measured the same address the live connection
// targets; with no measurement, no controller or no live target there is nothing to compare.
std::optional<int> ConnectionPanel::directLatency() const
{
    const std::optional<TargetMeasurement>& before = m_measurements->measurement();
    if (!before || !m_wiredController || !m_wiredController->liveTarget())
        return std::nullopt;
    if (before->target.address != m_wiredController->liveTarget()->address)
        return std::nullopt; // another target: not the same way to compare
    return before->representative();
}

std::optional<int> ConnectionPanel::tunnelLatency() const
{
    // Readings from the gateway alone do not count as tunnel latency for the gain card; only
    // readings that come from the game target do.
    if (!m_live.fromGame() || !m_live.reading())
        return std::nullopt;
    return median(*m_live.reading());
}

QVariantMap ConnectionPanel::gainCard() const
{
    const bool hasTarget = m_wiredController && m_wiredController->liveTarget().has_value();
    return monitor_cards::gainCard(hasTarget, directLatency(), tunnelLatency());
}

void ConnectionPanel::setState(PingOrbState state)
{
    // The busy hold is updated before the equality check, so it holds exactly while connecting or
    // disconnecting even when the state does not change.
    m_busyHold.setBusy(state == PingOrbState::connecting || state == PingOrbState::disconnecting);
    if (state == m_state)
        return;
    m_state = state;
    if (m_shellState)
        m_shellState->setConnectionOn(state == PingOrbState::on);
    // Every real state change passes the current controller, or null, to the console sharing so
    // its inputs follow the orb.
    if (m_sources.connectionChanged)
        m_sources.connectionChanged(m_sources.controller ? m_sources.controller() : nullptr);
    Q_EMIT stateChanged();
}

void ConnectionPanel::resetLive()
{
    m_live.reset();
    Q_EMIT liveChanged();
}

// The same controller object is wired only once; after a new login returns another controller,
// that one is wired and announced. With no controller, nothing changes.
void ConnectionPanel::wireController()
{
    ConnectionController* controller = m_sources.controller ? m_sources.controller() : nullptr;
    if (!controller || controller == m_wiredController)
        return;
    m_wiredController = controller;
    // The console sharing learns of the connection object (sign-in) before its first change.
    if (m_sources.connectionChanged)
        m_sources.connectionChanged(controller);
    QPointer<ConnectionPanel> self(this);
    controller->setOnGatewayReading([self](const PingReading& reading) {
        if (self)
            self->feedGatewayReading(reading);
    });
    controller->setOnTargetReading([self](const PingReading& reading) {
        if (self)
            self->feedTargetReading(reading);
    });
    controller->setOnLost([self](const QString& message) {
        if (self)
            self->onTunnelLost(message);
    });
    controller->setOnReconnecting([self](int attempt, int attempts) {
        if (self)
            self->onReconnecting(attempt, attempts);
    });
    controller->setOnReconnected([self] {
        if (self)
            self->onReconnected();
    });
}

// Attempt 0 marks the start of a rebuild, which is taken up only while the orb is on. The gateway
// median from before the death is saved, because the live readings are reset here and that value
// later stands in as the ping after the session. Later attempts only update the counters and emit
// stateChanged, and they are ignored when no rebuild is known.
void ConnectionPanel::onReconnecting(int attempt, int attempts)
{
    if (attempt == 0) {
        if (m_state != PingOrbState::on)
            return; // a disconnect or a game change is already under way
        const std::optional<PingReading> gateway = m_live.tunnelReadingValue();
        m_pingBeforeDeath = gateway ? median(*gateway) : std::nullopt;
        m_reconnecting = true;
        m_reconnectAttempt = 0;
        m_reconnectAttempts = attempts;
        resetLive();
        setState(PingOrbState::connecting); // never "on" over a dead tunnel
        m_notices.show(QStringLiteral("اتصال قطع شد؛ داریم دوباره وصلش می‌کنیم…"));
        return;
    }
    if (!m_reconnecting)
        return;
    m_reconnectAttempt = attempt;
    m_reconnectAttempts = attempts;
    Q_EMIT stateChanged();
}

void ConnectionPanel::onReconnected()
{
    // A rebuild the user stopped, or that a game change cleared, has m_reconnecting false, so a
    // late success does not turn the orb back on.
    if (!m_reconnecting)
        return;
    // The same play session goes on; `connectedSince` still counts from the first connect.
    m_reconnecting = false;
    m_pingBeforeDeath.reset();
    resetLive();
    setState(PingOrbState::on);
    // Replaces the "reconnecting" notice, which would otherwise outlive the rebuilt connection.
    m_notices.show(QStringLiteral("اتصال دوباره برقرار شد."));
}

// The orb goes off before refresh, because refresh measures only while the orb is off;
// m_reconnecting is cleared first so later callbacks see no rebuild.
void ConnectionPanel::endConnection(std::optional<int> pingAfter)
{
    m_reconnecting = false;
    m_pingBeforeDeath.reset();
    setState(PingOrbState::off);
    m_connectedSince.reset();
    resetLive();
    refresh(false);
    if (SessionReporter* reporter = m_sources.reporter())
        reporter->endPlaySession(pingAfter); // not waited for
}

// Three cases, tried in order: lost during a connect attempt cancels that attempt and lets
// runConnect end it as cancelled; lost during a rebuild ends with the ping saved before the death;
// lost while on ends with the current gateway median.
void ConnectionPanel::onTunnelLost(const QString& message)
{
    if (m_state == PingOrbState::connecting && m_attempt) {
        // Lost while the play session was being started: the attempt ends as cancelled.
        m_attempt->cancel();
        m_notices.show(message);
        return;
    }
    if (m_reconnecting) {
        // Every attempt to build it again failed.
        const std::optional<int> pingAfter = m_pingBeforeDeath;
        m_notices.show(message);
        endConnection(pingAfter);
        return;
    }
    if (m_state != PingOrbState::on)
        return; // the user's own disconnect is already under way
    const std::optional<PingReading> gateway = m_live.tunnelReadingValue();
    m_notices.show(message);
    endConnection(gateway ? median(*gateway) : std::nullopt);
}

// targetKnown is passed along with the reading, and liveChanged is emitted only when the live
// state says the reading changed something.
void ConnectionPanel::feedGatewayReading(const PingReading& reading)
{
    const bool targetKnown = m_wiredController && m_wiredController->liveTarget().has_value();
    if (m_live.tunnelReading(reading, targetKnown))
        Q_EMIT liveChanged();
}

void ConnectionPanel::feedTargetReading(const PingReading& reading)
{
    if (m_live.gameReading(reading))
        Q_EMIT liveChanged();
}

void ConnectionPanel::connectTunnel()
{
    if (m_state != PingOrbState::off)
        return;
    runConnect();
}

// A missing game ends the tap silently. A missing exit node shows a notice, but only when a
// controller exists, i.e. someone is signed in. The via node may be empty.
QCoro::Task<> ConnectionPanel::runConnect()
{
    QPointer<ConnectionPanel> self(this);
    const std::optional<QString> gameId = m_sources.gameId();
    if (!gameId)
        co_return;
    const std::optional<QString> exitNode = m_sources.exitNode();
    if (!exitNode) {
        if (m_sources.controller())
            m_notices.show(QStringLiteral("اول سرور مقصد را انتخاب کن."));
        co_return;
    }
    const std::optional<QString> viaNode = m_sources.viaNode();

    const std::shared_ptr<CancelToken> token = CancelToken::make();
    m_connectStartedAt = m_sources.now();
    m_attempt = token;
    // The orb shows connecting before the baseline is measured, so a cancel tap is already
    // accepted during that wait.
    setState(PingOrbState::connecting);
    // Readings of this connection may arrive before it is shown as on: the status poll's
    // first cycle runs as the tunnel comes up.
    resetLive();

    std::optional<int> pingBefore;
    // The baseline before connecting is measured only when a session reporter exists to receive
    // it.
    if (m_sources.reporter() && m_sources.baseline)
        pingBefore = co_await m_sources.baseline();
    if (!self)
        co_return;
    // After each await the token is checked again: a cancel that arrived meanwhile ends the
    // attempt through endCancelled instead of going on.
    if (token->isCancelled()) {
        co_await endCancelled(token);
        co_return;
    }

    const QPointer<ConnectionController> controller = m_sources.controller();
    if (!controller) {
        // The login ended while the baseline was measured.
        failConnect(unexpectedFailureText(), false);
        co_return;
    }
    // Wired before connect, so lost or reading callbacks raised while the tunnel comes up already
    // reach this panel.
    wireController();
    std::optional<TunnelError> tunnelError;
    std::optional<QString> otherError;
    try {
        co_await controller->connect(token, *gameId, *exitNode, viaNode);
    } catch (const TunnelError& e) {
        tunnelError = e;
    } catch (const std::exception& e) {
        // The controller has taken down what it built; the orb must not stay connecting.
        qCWarning(lcConnection).noquote() << QStringLiteral("connect failed:") << e.what();
        otherError = unexpectedFailureText();
    }
    if (!self)
        co_return;
    // A failure after a cancel counts as the cancel, not as a failure. Only a TunnelError of kind
    // network marks the chosen server unreachable.
    if (tunnelError || otherError) {
        if (token->isCancelled())
            co_await endCancelled(token);
        else if (tunnelError)
            failConnect(tunnelError->message, tunnelError->kind == TunnelFailure::network);
        else
            failConnect(*otherError, false);
        co_return;
    }
    if (token->isCancelled()) {
        co_await endCancelled(token);
        co_return;
    }

    // With no reporter the session is allowed, so the connection comes up without reporting.
    bool sessionAllowed = true;
    if (const QPointer<SessionReporter> reporter = m_sources.reporter())
        sessionAllowed = co_await reporter->startPlaySession(*gameId, pingBefore);
    if (!self)
        co_return;
    if (token->isCancelled()) {
        co_await endCancelled(token);
        co_return;
    }
    // A session the reporter refuses takes the tunnel down and turns the orb off without a notice
    // here; m_connectedSince is never set for it.
    if (!sessionAllowed) {
        if (controller)
            co_await controller->disconnect(true);
        if (!self)
            co_return;
        setState(PingOrbState::off);
        m_attempt.reset();
        co_return;
    }
    m_attempt.reset();
    m_connectedSince = m_sources.now();
    setState(PingOrbState::on);
}

// Shared ending for failed connects: orb off, attempt forgotten, and the catalogue told about an
// unreachable server only for network failures.
void ConnectionPanel::failConnect(const QString& message, bool network)
{
    setState(PingOrbState::off);
    m_attempt.reset();
    if (network && m_catalogue)
        m_catalogue->markServerUnreachable();
    m_notices.show(message);
}

// Ends only the attempt this token belongs to: if a newer connect has replaced m_attempt, the old
// token does nothing, and the check is repeated after the disconnect await for the same reason.
QCoro::Task<> ConnectionPanel::endCancelled(std::shared_ptr<CancelToken> token)
{
    QPointer<ConnectionPanel> self(this);
    if (m_attempt != token)
        co_return;
    if (const QPointer<ConnectionController> controller = m_sources.controller())
        co_await controller->disconnect(false);
    if (!self || m_attempt != token)
        co_return;
    m_connectedSince.reset();
    m_attempt.reset();
    setState(PingOrbState::off);
}

void ConnectionPanel::cancel()
{
    // During a rebuild there is no m_attempt to cancel, so a cancel tap runs a full disconnect
    // instead.
    if (m_reconnecting && m_state == PingOrbState::connecting) {
        // The user stops the rebuilding: the connection ends as a disconnect would.
        runDisconnect();
        return;
    }
    if (!m_attempt || m_state != PingOrbState::connecting)
        return;
    // A double tap on the orb must not undo the tap that started the attempt.
    if (m_connectStartedAt && m_connectStartedAt->msecsTo(m_sources.now()) < kCancelIgnoredMs)
        return;
    // The orb shows disconnecting; runConnect sees the cancelled token at its next check and
    // endCancelled turns the orb off.
    m_attempt->cancel();
    setState(PingOrbState::disconnecting);
}

void ConnectionPanel::disconnectTunnel()
{
    if (m_state != PingOrbState::on)
        return;
    runDisconnect();
}

// The ping after the session comes from before the death while rebuilding, since the live readings
// were reset then; otherwise it is the current gateway median.
QCoro::Task<> ConnectionPanel::runDisconnect()
{
    QPointer<ConnectionPanel> self(this);
    const std::optional<PingReading> gateway = m_live.tunnelReadingValue();
    const std::optional<int> pingAfter = m_reconnecting ? m_pingBeforeDeath
                                                        : (gateway ? median(*gateway) : std::nullopt);
    m_reconnecting = false;
    m_pingBeforeDeath.reset();
    setState(PingOrbState::disconnecting);
    if (const QPointer<ConnectionController> controller = m_sources.controller())
        co_await controller->disconnect(false);
    if (!self)
        co_return;
    endConnection(pingAfter);
}

// Selecting a game cancels any connect attempt, stops any rebuild, takes down the tunnel without
// waiting, moves to the home tab and turns the orb off, in that order, so the new game's
// pre-connect card can start.
void ConnectionPanel::chooseGame(const QString& gameId)
{
    if (m_catalogue)
        m_catalogue->selectGame(gameId); // the root's selection, the play session's end, the home tab
    // A connect still running belongs to the previous game: it ends as a cancelled attempt
    // instead of coming up afterwards for a game no longer chosen.
    if (m_attempt)
        m_attempt->cancel();
    m_reconnecting = false; // the disconnect below stops a rebuild too
    m_pingBeforeDeath.reset();
    if (ConnectionController* controller = m_sources.controller())
        controller->disconnect(true); // not waited for
    if (m_shellState)
        m_shellState->setCurrentTab(MainShellState::Home);
    m_connectedSince.reset();
    setState(PingOrbState::off);
    // The home tab was selected while still connected, when nothing is measured: the new
    // game's card before connecting starts now.
    refresh(false);
}

// Without a catalogue or with no servers the route test is refused silently; with the orb in any
// state other than off it is refused with a notice.
bool ConnectionPanel::mayOpenRouteTest()
{
    if (!m_catalogue || m_catalogue->servers().isEmpty())
        return false;
    if (m_state != PingOrbState::off) {
        m_notices.show(QStringLiteral("برای تست راهها، اول اتصال را خاموش کن."));
        return false;
    }
    return true;
}

bool ConnectionPanel::homeShown() const
{
    return m_shellState && m_shellState->currentTab() == MainShellState::Home;
}

// Measurements start only when all four hold: home tab shown, orb off, window shown and window
// focused.
void ConnectionPanel::refresh(bool force)
{
    if (!homeShown() || m_state != PingOrbState::off || !m_activity.shown() || !m_activity.focused())
        return;
    m_measurements->refresh(force);
}

// Wiring first means the console sharing learns of a controller that already exists before the
// first refresh.
void ConnectionPanel::start()
{
    wireController();
    refresh(false);
}

// Each source looks the root up through a QPointer at call time, so after the root is gone every
// source answers null or none. Empty text from the root becomes an empty optional.
ConnectionPanel::Sources ConnectionPanel::sourcesOfRoot()
{
    Sources sources;
    const QPointer<AppRoot> root = AppRoot::instance();
    const auto optionalText = [](const QString& text) {
        return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    };
    sources.controller = [root]() -> ConnectionController* { return root ? root->connection() : nullptr; };
    sources.reporter = [root]() -> SessionReporter* { return root ? root->services().reporter.get() : nullptr; };
    sources.gameId = [root, optionalText] { return root ? optionalText(root->selectedGameId()) : std::nullopt; };
    sources.exitNode = [root, optionalText] { return root ? optionalText(root->exitNode()) : std::nullopt; };
    sources.viaNode = [root, optionalText] { return root ? optionalText(root->viaNode()) : std::nullopt; };
    sources.baseline = [] { return internetBaseline(CommandRunner::system()); };
    sources.connectionChanged = [](ConnectionController* controller) {
        ConsoleSharing::instance().setInputs(consoleSharingInputs(controller));
    };
    sources.now = [] { return QDateTime::currentDateTimeUtc(); };

    HomeMeasurements::Sources& m = sources.measurements;
    m.linkCheck = [] { return runLinkCheck(CommandRunner::system()); };
    m.gameId = sources.gameId;
    // An unknown id, or a root that is gone, gives an empty name.
    m.gameName = [root](const QString& id) {
        if (root)
            for (const Game& game : root->games())
                if (game.id == id)
                    return game.name;
        return QString();
    };
    // With no controller the answer is an empty optional rather than a task, so a signed-out state
    // differs from a game with no targets.
    m.pingTargets = [root](const QString& id) -> std::optional<QCoro::Task<QList<PingTarget>>> {
        ConnectionController* controller = root ? root->connection() : nullptr;
        if (!controller)
            return std::nullopt;
        return controller->pingTargets(id);
    };
    // The fixed target list is wrapped in a TargetSource that returns it unchanged, so the
    // pre-connect measurement asks for no targets of its own.
    m.measure = [](QList<PingTarget> targets, std::function<bool()> connectionActive) {
        const TargetSource source = [targets]() -> QCoro::Task<QList<PingTarget>> { co_return targets; };
        return measureBeforeConnect(CommandRunner::system(), source, std::move(connectionActive));
    };
    m.now = sources.now;
    return sources;
}

}
