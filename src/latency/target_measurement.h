#pragma once
#include "api/records/ping_target.h"
#include "latency/ping_reading.h"

#include <QList>
#include <optional>

namespace velmora {

// A game's ping target with the readings measured on it before connecting.
struct TargetMeasurement
{
    PingTarget target;
    QList<PingReading> readings;

    bool hasSamples() const;
    // The medians of the readings that hold at least 3 samples, in reading order.
    QList<int> steadyMedians() const;
    // The median of the medians of readings holding at least 3 samples; when fewer than two
    // readings qualify, the median of all samples instead. None without samples.
    std::optional<int> representative() const;
};

}
