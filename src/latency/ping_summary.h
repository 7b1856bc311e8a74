#pragma once
#include "latency/ping_reading.h"

#include <QList>
#include <optional>

namespace velmora {

// The element at index n/2 of the sorted samples (the upper middle for an even count);
// none without samples.
std::optional<int> median(QList<int> samples);
std::optional<int> median(const PingReading& reading);

// The mean absolute difference between consecutive samples, rounded; none below 2 samples.
std::optional<int> jitter(const PingReading& reading);

}
