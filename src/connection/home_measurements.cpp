/*
 * Runs the home page's two measurements while disconnected: a network link check, and a latency
 * measurement of the selected game's ping targets. Each runs again only after kMinimumGapSeconds
 * unless forced. refresh starts them; each coroutine sets a busy flag, emits changed at start and
 * end, and checks a QPointer after every await because the object may be destroyed meanwhile. A
 * measurement is kept only if the connection is still off when it finishes, and it is shown only
 * while its game is still selected.
 */
#include "connection/home_measurements.h"

#include "connection/connection_logging.h"
#include "connection/monitor_cards.h"

#include <QPointer>

namespace velmora {

HomeMeasurements::HomeMeasurements(Sources sources, std::function<bool()> stillOff, QObject* parent)
    : QObject(parent)
    , m_sources(std::move(sources))
    , m_stillOff(std::move(stillOff))
{
}

bool HomeMeasurements::due(const std::optional<QDateTime>& last, bool force) const
{
    // secsTo counts seconds from the last run to now: a run 40 s ago is due only when
    // kMinimumGapSeconds is 40 or less.
    return force || !last || last->secsTo(m_sources.now()) >= kMinimumGapSeconds;
}

void HomeMeasurements::refresh(bool force)
{
    if (m_sources.linkCheck && !m_checkRunning && due(m_checkedAt, force))
        runLinkCheck();

    const std::optional<QString> game = m_sources.gameId ? m_sources.gameId() : std::nullopt;
    // While a measurement runs, refresh ignores a new game; gameChangedWhileMeasuring reports that
    // case later.
    if (!game || m_measuring || !m_sources.pingTargets)
        return;
    // A game other than the measured one is measured at once; the same game waits for the gap.
    if (!force && m_measuredGame == game && !due(m_measuredAt, false))
        return;
    runMeasurement(*game);
}

QCoro::Task<> HomeMeasurements::runLinkCheck()
{
    QPointer<HomeMeasurements> self(this);
    m_checkRunning = true;
    Q_EMIT changed();
    std::optional<LinkCheck> result;
    try {
        result = co_await m_sources.linkCheck();
    } catch (const std::exception& e) {
        // The previous result and its time stay.
        qCWarning(lcConnection).noquote() << QStringLiteral("network check failed:") << e.what();
    }
    if (!self)
        co_return;
    m_checkRunning = false;
    if (result) {
        m_check = std::move(result);
        m_checkedAt = m_sources.now();
    }
    Q_EMIT changed();
}

QCoro::Task<> HomeMeasurements::runMeasurement(QString gameId)
{
    QPointer<HomeMeasurements> self(this);
    auto targetsCall = m_sources.pingTargets(gameId);
    // None means there is no controller to ask, and the busy flag is left unset.
    if (!targetsCall)
        co_return; // no controller to ask
    m_measuring = true;
    // Switching games clears the old game's results, so they never appear under the new game.
    if (m_measuredGame != gameId) {
        m_measuredGame = gameId;
        m_gameHasTargets = false;
        m_measurement.reset();
        m_measuredAt.reset();
    }
    Q_EMIT changed();

    try {
        const QList<PingTarget> targets = co_await std::move(*targetsCall);
        if (!self)
            co_return;
        // An empty target list still stamps the time, so refreshes for a game without targets are
        // throttled too.
        if (targets.isEmpty()) {
            m_gameHasTargets = false;
            m_measuredAt = m_sources.now();
        } else {
            m_gameHasTargets = true;
            Q_EMIT changed();
            const std::function<bool()> stillOff = m_stillOff;
            // Inverted stillOff, so the measurement can tell when a connection has started.
            const std::function<bool()> connectionActive = [stillOff] { return !stillOff(); };
            std::optional<TargetMeasurement> measured = co_await m_sources.measure(targets, connectionActive);
            if (!self)
                co_return;
            // A result that arrives after connecting is dropped and the previous one is kept.
            if (measured && m_stillOff()) {
                m_measurement = std::move(measured);
                m_measuredAt = m_sources.now();
            }
        }
    } catch (const std::exception& e) {
        qCWarning(lcConnection).noquote() << QStringLiteral("measurement before connecting failed:") << e.what();
        // On a failure the busy flag is still cleared below, unless the object is gone.
        if (!self)
            co_return;
    }
    m_measuring = false;
    Q_EMIT changed();
    const std::optional<QString> selected = m_sources.gameId ? m_sources.gameId() : std::nullopt;
    // Lets the owner measure the newly selected game, since refresh skipped it while busy.
    if (selected != m_measuredGame)
        Q_EMIT gameChangedWhileMeasuring();
}

QString HomeMeasurements::statusLine() const
{
    return monitor_cards::linkStatusLine(m_check, busy(), m_checkedAt.has_value());
}

QVariantMap HomeMeasurements::linkRow() const
{
    return monitor_cards::linkRow(m_check);
}

QVariantMap HomeMeasurements::chip() const
{
    return monitor_cards::verdictChip(m_check);
}

QVariantMap HomeMeasurements::advice() const
{
    return monitor_cards::advice(m_check);
}

QVariantMap HomeMeasurements::preConnect() const
{
    // Only the selected game's measurement is shown, never the previous game's.
    const std::optional<QString> selected = m_sources.gameId ? m_sources.gameId() : std::nullopt;
    if (!m_measuredGame || m_measuredGame != selected)
        return {};
    // Without a gameName source, the card gets an empty name.
    const QString name = m_sources.gameName ? m_sources.gameName(*m_measuredGame) : QString();
    return monitor_cards::preConnectCard(name, m_gameHasTargets, m_measuredAt.has_value(), m_measurement);
}

}
