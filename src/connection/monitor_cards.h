#pragma once
#include "latency/link_check.h"
#include "latency/link_verdict.h"
#include "latency/live_ping.h"
#include "latency/target_measurement.h"

#include <QString>
#include <QVariantMap>
#include <optional>

namespace velmora {

// What the network card and the three live cards show, keyed for QML. An empty map means
// the piece is not shown. Numbers are in Persian digits.
namespace monitor_cards {

// The way to the modem: title, value, dimmed (no answer), detail (jitter and loss).
// Empty before the first check.
QVariantMap linkRow(const std::optional<LinkCheck>& check);

// The line above the link row: the link's kind without the tunnel, "not connected", or,
// before any check completed, "measuring" while busy and a dash otherwise.
QString linkStatusLine(const std::optional<LinkCheck>& check, bool busy, bool checkCompleted);

// The verdict chip: text, color, dimmed. Empty before the first check.
QVariantMap verdictChip(LinkVerdict verdict);
QVariantMap verdictChip(const std::optional<LinkCheck>& check);

// The advice line: icon (a Material icon name), color, text. Empty when there is none.
QVariantMap advice(const std::optional<LinkCheck>& check);

// The selected game's latency before connecting: title, value, valueColor, dimmed, detail.
// Empty when the game has no ping targets.
QVariantMap preConnectCard(const QString& gameName, bool hasTargets, bool hasResult,
                           const std::optional<TargetMeasurement>& measurement);

// The live cards. Latency: title, value, unit, valueColor, sub, subColor, hasValue.
// Jitter: title, value, unit, valueColor, sub, subColor, hasValue. Quality: title, label,
// color, level, bars (heights), barColors.
QVariantMap latencyCard(const LivePing& live);
QVariantMap jitterCard(const LivePing& live);
QVariantMap qualityCard(const LivePing& live);

// What the tunnel wins over the direct path to the game's server: title, directLabel,
// direct, tunnelLabel, tunnel, unit, text, color, won (the tunnel is faster). Empty when
// the game has no target through the tunnel.
QVariantMap gainCard(bool hasTarget, std::optional<int> directMs, std::optional<int> tunnelMs);

}
}
