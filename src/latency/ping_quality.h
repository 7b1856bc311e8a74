#pragma once
#include <QColor>
#include <QString>
#include <optional>

namespace velmora {

// Grade of a latency value, shared by the orb, the latency cards and the chart.
enum class PingQuality { excellent, good, fair, poor, unknown };

// None or below 1 → unknown; up to 39 excellent; 40–79 good; 80–149 fair; 150 and above poor.
PingQuality pingQuality(std::optional<int> milliseconds);

// Short Persian label, colour and the number of lit bars (0–4) of the quality meter.
QString pingQualityLabel(PingQuality quality);
QColor pingQualityColor(PingQuality quality);
int pingQualityLevel(PingQuality quality);

}
