#pragma once
#include "api/records/ping_target.h"
#include "latency/ping_reading.h"
#include "latency/target_measurement.h"
#include "tunnel/command_runner.h"

#include <QCoroTask>
#include <QList>
#include <chrono>
#include <functional>
#include <optional>

namespace velmora {

// The pace of a target burst; the defaults are the fixed burst shapes (tests shorten them).
struct BurstTiming
{
    int streams = 6;
    std::chrono::microseconds interval = std::chrono::milliseconds(250);  // between steps and stream starts
    std::chrono::microseconds slowInterval = std::chrono::seconds(1);     // UDP targets that do not echo
    std::chrono::milliseconds udpLimit = std::chrono::seconds(1);
    std::chrono::milliseconds tcpLimit = std::chrono::seconds(2);

    // Stream k of n starts k × interval / n later than stream 0, in whole microseconds.
    std::chrono::microseconds stagger(int k) const { return interval * k / streams; }
};

// Measures a ping target in a short burst of parallel streams, by the target's method:
// ICMP six runs of four echoes; TCP six streams of two connects (one reading each); UDP up
// to three probes until one answers, then six echo streams of five probes, or one slow
// stream when the target does not echo. Stops at the next step once `cancelled` says so.
QCoro::Task<QList<PingReading>> measureTarget(CommandRunner runner, PingTarget target, std::function<bool()> cancelled,
                                              BurstTiming timing = {});

using TargetSource = std::function<QCoro::Task<QList<PingTarget>>()>;

// The latency to the game before connecting: the first of the game's first two targets
// that answers, else the first one's empty measurement. None with no targets, or when a
// connection is or becomes active.
QCoro::Task<std::optional<TargetMeasurement>> measureBeforeConnect(CommandRunner runner, TargetSource targets,
                                                                   std::function<bool()> connectionActive,
                                                                   BurstTiming timing = {});

}
