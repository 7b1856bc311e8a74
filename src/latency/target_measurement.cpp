/*
 * Turns a target's readings into one latency figure. representative prefers the median of the
 * per-reading medians of readings that hold at least 3 samples, and falls back to the median of
 * every sample.
 */
#include "latency/target_measurement.h"

#include "latency/ping_summary.h"

namespace velmora {

bool TargetMeasurement::hasSamples() const
{
    return std::any_of(readings.begin(), readings.end(), [](const PingReading& r) { return !r.samples().isEmpty(); });
}

QList<int> TargetMeasurement::steadyMedians() const
{
    QList<int> medians;
    for (const PingReading& reading : readings) {
        // Readings with 1 or 2 samples are left out here, so a reading of one stray sample never
        // forms a median of its own.
        if (reading.samples().size() >= 3)
            medians.append(*median(reading));
    }
    return medians;
}

std::optional<int> TargetMeasurement::representative() const
{
    const QList<int> medians = steadyMedians();
    if (medians.size() >= 2)
        return median(medians);
    QList<int> all;
    for (const PingReading& reading : readings)
        all.append(reading.samples());
    return median(all);
}

}
