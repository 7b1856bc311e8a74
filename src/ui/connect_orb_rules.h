#pragma once
#include "connection/ping_orb_state.h"

#include <QColor>
#include <QString>
#include <optional>

namespace velmora::connect_orb {

// What the middle of the orb shows.
enum class Centre { latency = 0, measuring = 1, noAnswer = 2, power = 3 };

// Connected with a latency → the number; connected without one → measuring dots while the
// history is empty, else "—"; every other state → the power icon.
Centre centre(PingOrbState state, std::optional<int> latency, bool historyEmpty);

// Filled share of the ring for a latency: a quarter per quality band, down to 0.04 from 400 ms.
qreal ringShare(int latencyMs);

// The number in the middle: "999+" from 1000 ms on. Plain digits; the view keeps it left to right.
QString latencyText(int latencyMs);

// The line under the unit, "جیتر " + jitter; empty without a jitter.
QString jitterText(std::optional<int> jitter);
QString unitText();
QString noAnswerText();

// A change of the shown latency counts up when it appears, disappears or moves by more than
// 15 ms; smaller changes show at once.
bool countsUp(std::optional<int> from, std::optional<int> to);
constexpr int kCountUpMs = 800;

// Colour and strength of the glow behind the orb.
struct Glow
{
    QColor color;
    qreal strength;
};
// `hovered` counts only for a tappable orb (hover or keyboard focus).
Glow glow(PingOrbState state, std::optional<int> latency, bool tappable, bool hovered);

// The power icon: accent while connecting, dimmed without a tap handler, near-white otherwise.
QColor powerIconColor(PingOrbState state, bool tappable);

// The repeating animation (moving arc, measuring dots) runs only while connecting or measuring.
bool repeating(PingOrbState state, std::optional<int> latency, bool historyEmpty);

// What a screen reader says for the orb.
QString accessibleLabel(PingOrbState state, std::optional<int> latency, std::optional<int> jitter,
                        bool historyEmpty, bool tappable);

}
