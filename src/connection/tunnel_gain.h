#pragma once
#include <QColor>
#include <QString>
#include <optional>

namespace velmora {

// What the tunnel wins on the way to the game's server: the latency measured before
// connecting against the latency through the tunnel to the same target. Within 2 ms either
// way the two count as equal.
struct TunnelGain
{
    enum class Kind { noDirect, measuring, faster, equal, slower };
    static constexpr int kEqualWithinMs = 2;

    Kind kind = Kind::noDirect;
    int savedMs = 0; // direct minus tunnel; negative when the direct path is faster
    QString text;
    QColor color;

    static TunnelGain of(std::optional<int> directMs, std::optional<int> tunnelMs);
};

}
