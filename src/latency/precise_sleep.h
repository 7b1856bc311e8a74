#pragma once
#include <QCoroTask>
#include <chrono>

namespace velmora {

// Suspends for the duration on a precise timer (a coarse one may drift by 5 %, too much for
// probes paced a few tens of milliseconds apart). Durations of zero or less return at once.
QCoro::Task<> sleepPrecisely(std::chrono::microseconds duration);

}
