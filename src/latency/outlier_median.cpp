/*
 * Finds the steady reading median that strays furthest from the measurement's representative
 * value, as a sign of an uneven measurement.
 */
#include "latency/outlier_median.h"

#include <cstdlib>

namespace velmora {

namespace {
constexpr int kOutlierDistanceMs = 20;
}

std::optional<int> outlierMedian(const TargetMeasurement& measurement)
{
    const std::optional<int> representative = measurement.representative();
    const QList<int> medians = measurement.steadyMedians();
    if (!representative || medians.size() < 2)
        return std::nullopt;
    std::optional<int> outlier;
    // Starting at 19 means a distance must reach 20 to count, and the strict > keeps the first of
    // equals. For example, representative 50 and medians [52, 75, 25] give 75.
    int farthest = kOutlierDistanceMs - 1;
    for (const int value : medians) {
        const int distance = std::abs(value - *representative);
        if (distance > farthest) {
            farthest = distance;
            outlier = value;
        }
    }
    return outlier;
}

}
