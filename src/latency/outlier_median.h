#pragma once
#include "latency/target_measurement.h"

#include <optional>

namespace velmora {

// The reading median farthest from the measurement's representative value, when one lies
// 20 ms or more away (the first on a tie); none with fewer than two steady readings.
std::optional<int> outlierMedian(const TargetMeasurement& measurement);

}
