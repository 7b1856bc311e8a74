/*
 * Chooses which reading is shown while connected, preferring the game target and falling back to
 * the stored tunnel reading, and records every shown reading's median for the chart.
 */
#include "latency/live_ping.h"

#include "latency/ping_summary.h"

namespace velmora {

bool LivePing::gameReading(const PingReading& reading)
{
    if (!reading.samples().isEmpty()) {
        m_gameAlive = true;
        m_gameMisses = 0;
        record(reading, true);
        return true;
    }
    ++m_gameMisses;
    // A first miss keeps a game value on screen; the second miss in a row, or a miss with no game
    // value shown, falls through.
    if (m_reading && m_fromGame && m_gameMisses < kGameMissesToSwitch)
        return false;
    const bool wasAlive = m_gameAlive;
    m_gameAlive = false;
    // The stored tunnel reading is recorded only when the game goes from alive to dead, so later
    // misses do not record it again.
    if (wasAlive && m_tunnelReading) {
        record(*m_tunnelReading, false);
        return true;
    }
    return false;
}

bool LivePing::tunnelReading(const PingReading& reading, bool targetKnown)
{
    m_tunnelReading = reading;
    // While the game answers, a tunnel reading is only stored, ready for a later switch.
    if (targetKnown && m_gameAlive)
        return false;
    record(reading, false);
    return true;
}

void LivePing::reset()
{
    *this = LivePing();
}

void LivePing::record(const PingReading& reading, bool fromGame)
{
    m_reading = reading;
    m_fromGame = fromGame;
    m_history.append(median(reading));
    // Drops the oldest entries so that at most 60 medians remain.
    if (m_history.size() > kHistoryLength)
        m_history.remove(0, m_history.size() - kHistoryLength);
}

}
