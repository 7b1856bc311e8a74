// Rebuilding a connection found dead (its gateway silent, its route gone, the system back
// from sleep, its engine dead): the same game through the same exit and relay, on a fresh
// lease, a few times with growing pauses, until it is up, the user stops it, or the last
// attempt fails.
#include "latency/cancel_token.h"
#include "connection/connection_controller.h"
#include "connection/connection_logging.h"
#include "connection/connection_steps.h"
#include "connection/tunnel_error.h"
#include "routing/local_name_server.h"

#include <stdexcept>
#include <utility>

namespace velmora {

using namespace connectionSteps;

namespace {
const QString kUnexpectedFailure = QStringLiteral("اتصال برقرار نشد. دوباره امتحان کن.");
}

void ConnectionController::watchSystem()
{
    m_routeSettle.setSingleShot(true);
    m_routeSettle.setInterval(m_timing.routeSettle);
    QObject::connect(&m_routeSettle, &QTimer::timeout, this, [this] { watchRoute(m_generation); });
    if (m_parts->resumeWatch) {
        QObject::connect(m_parts->resumeWatch.get(), &platform::ResumeWatch::resumed, this,
                         [this] { onDeathSign(m_generation, m_deadCheck.resumed()); });
    }
    if (m_parts->routeWatch) {
        QObject::connect(m_parts->routeWatch.get(), &platform::RouteChangeWatch::changed, this, [this] {
            if (m_deadCheck.watching())
                m_routeSettle.start(); // a burst of changes gives one reading
        });
    }
}

QCoro::Task<> ConnectionController::watchRoute(quint64 generation)
{
    QPointer self(this);
    if (!m_parts->defaultRoute)
        co_return;
    const auto read = m_parts->defaultRoute;
    const std::optional<GatewayInfo> route = co_await read();
    if (!self || generation != m_generation)
        co_return;
    onDeathSign(generation, m_deadCheck.routeReading(route));
}

QCoro::Task<> ConnectionController::reconnect()
{
    QPointer self(this);
    const std::shared_ptr<CancelToken> stop = CancelToken::make();
    m_reconnect = stop;
    m_reconnectAttempt = 0;
    m_signDuringRebuild.reset();
    bool escaped = false;
    try {
        co_await reconnectSteps(stop);
    } catch (const std::exception& e) {
        // Nothing awaits this task: whatever escaped ends the rebuilding like a failed attempt.
        qCWarning(lcConnection).noquote() << QStringLiteral("reconnect failed:") << e.what();
        escaped = true;
    }
    if (!self || m_reconnect != stop)
        co_return;
    m_reconnect.reset();
    m_reconnectAttempt = 0;
    if (escaped && !stop->isCancelled() && m_onLost)
        m_onLost(kUnexpectedFailure);
}

QCoro::Task<> ConnectionController::reconnectSteps(std::shared_ptr<CancelToken> stop)
{
    QPointer self(this);
    if (!m_request)
        throw std::logic_error("nothing to rebuild");
    const Request request = *m_request;
    const std::vector<std::chrono::milliseconds> spacing = m_timing.reconnectSpacing;
    const int attempts = int(spacing.size());

    // 1. The user sees the orb connecting from now on, never "on" over a dead tunnel.
    if (m_onReconnecting)
        m_onReconnecting(0, attempts);

    // 2. The dead tunnel goes, its lease given back without waiting for the backend (which
    // may be unreachable for the same reason the tunnel died). The addresses its name server
    // opened are kept for the new tunnel: the game will not ask for its names again.
    const QStringList opened = m_nameServer ? m_nameServer->openedAddresses() : QStringList();
    {
        const std::shared_ptr<NodeLeaseTurn> turn = co_await m_turns.waitTurn(kTunnelWork);
        const NodeLeaseQueue::TurnHolder holder(turn);
        if (!self)
            co_return;
        if (!stop->isCancelled())
            co_await tearDownLive(false);
    }
    if (!self)
        co_return;

    // 3. Attempts after growing pauses. Each builds everything again: a fresh lease, the
    // game's names, the name server with the addresses it opens, the console's reattachment.
    QString failure = kUnexpectedFailure;
    for (int i = 0; i < attempts; ++i) {
        const std::chrono::milliseconds pause = spacing[std::size_t(i)];
        const bool cancelled = co_await stop->waitCancelled(pause);
        if (!self)
            co_return;
        if (cancelled || stop->isCancelled()) {
            writeLine(m_log, QStringLiteral("ساختن دوباره‌ی اتصال متوقف شد"));
            co_return; // the disconnect that stopped it says what the user sees
        }
        m_reconnectAttempt = i + 1;
        if (m_onReconnecting)
            m_onReconnecting(i + 1, attempts);
        writeLine(m_log, QStringLiteral("تلاش دوباره ") + QString::number(i + 1) + QStringLiteral(" از ")
                             + QString::number(attempts) + QStringLiteral(" پس از ")
                             + QString::number(pause.count()) + QStringLiteral(" ms"));
        std::optional<QString> failed;
        try {
            co_await establish(stop, request.gameId, request.nodeId, request.relayId, false);
        } catch (const TunnelError& e) {
            failed = e.message;
        } catch (const std::exception& e) {
            qCWarning(lcConnection).noquote() << QStringLiteral("reconnect attempt failed:") << e.what();
            failed = kUnexpectedFailure;
        }
        if (!self)
            co_return;
        if (stop->isCancelled()) {
            writeLine(m_log, QStringLiteral("ساختن دوباره‌ی اتصال متوقف شد"));
            co_return;
        }
        if (!failed) {
            writeLine(m_log, QStringLiteral("اتصال دوباره برقرار شد در تلاش ") + QString::number(i + 1));
            if (m_nameServer && !opened.isEmpty()) {
                const QPointer<LocalNameServer> server = m_nameServer.get();
                const int reopened = co_await server->reopenAddresses(opened, false);
                if (!self)
                    co_return;
                writeLine(m_log, QString::number(reopened) + QStringLiteral(" نشانیِ بازشده در تونل تازه باز شد"));
            }
            m_reconnect.reset();
            m_reconnectAttempt = 0;
            if (m_parts->recheckSharing)
                m_parts->recheckSharing();
            if (m_onReconnected)
                m_onReconnected();
            if (!self)
                co_return;
            // Watched again from here; a sign that came while it reopened rebuilds it again.
            const std::optional<DeathSign> pending = std::exchange(m_signDuringRebuild, std::nullopt);
            if (pending)
                onDeathSign(m_generation, pending);
            else if (m_active && !m_deadCheck.watching())
                m_deadCheck.start(std::nullopt);
            co_return;
        }
        failure = *failed;
        writeLine(m_log, QStringLiteral("تلاش دوباره ") + QString::number(i + 1) + QStringLiteral(" نشد: ") + failure);
    }

    // 4. Every attempt failed: the connection ends with the last failure's message.
    writeLine(m_log, QStringLiteral("بعد از ") + QString::number(attempts)
                         + QStringLiteral(" تلاش، اتصال پایان یافت"));
    m_reconnect.reset();
    m_reconnectAttempt = 0;
    // The dead lease went at the start; every attempt has undone what it built.
    if (m_onLost)
        m_onLost(failure);
}

}
