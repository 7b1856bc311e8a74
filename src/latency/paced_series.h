#pragma once
#include "latency/ping_probe.h"
#include "latency/ping_reading.h"

#include <QCoroTask>
#include <chrono>
#include <functional>

namespace velmora {

// Probes `count` times at a fixed pace: step j starts j × interval after the first (after
// the start delay). The cancelled test is asked before every step and again after each
// wait; a step stopped there is not counted as an attempt.
QCoro::Task<PingReading> pacedSeries(ProbeOnce probe, int count, std::function<bool()> cancelled,
                                     std::chrono::microseconds interval = std::chrono::milliseconds(250),
                                     std::chrono::microseconds startDelay = std::chrono::microseconds(0));

}
