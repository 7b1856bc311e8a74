#pragma once
#include "latency/ping_reading.h"

#include <QList>
#include <optional>

namespace velmora {

// The latency shown while connected. The game's ping target is preferred; the tunnel
// gateway stands in when the connection has no target or the target stops answering (one
// miss is tolerated). Every value shown is kept for the chart, the last 60 of them.
class LivePing
{
public:
    static constexpr int kHistoryLength = 60;
    // Game readings in a row without a sample before the tunnel's value is shown instead.
    static constexpr int kGameMissesToSwitch = 2;

    // Each returns true when the shown value changed (the screen redraws).
    bool gameReading(const PingReading& reading);
    bool tunnelReading(const PingReading& reading, bool targetKnown);

    const std::optional<PingReading>& reading() const { return m_reading; }
    bool fromGame() const { return m_fromGame; }
    const std::optional<PingReading>& tunnelReadingValue() const { return m_tunnelReading; }
    // Medians of the recorded readings (none for one without samples), oldest first.
    const QList<std::optional<int>>& history() const { return m_history; }
    bool gameAlive() const { return m_gameAlive; }
    int gameMisses() const { return m_gameMisses; }

    // Back to empty, for a new connection and after a disconnect.
    void reset();

private:
    void record(const PingReading& reading, bool fromGame);

    std::optional<PingReading> m_reading;
    bool m_fromGame = false;
    std::optional<PingReading> m_tunnelReading;
    QList<std::optional<int>> m_history;
    bool m_gameAlive = false;
    int m_gameMisses = 0;
};

}
