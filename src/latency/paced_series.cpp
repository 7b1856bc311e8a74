/*
 * Runs a probe a fixed number of times on a schedule measured from one stopwatch, so slow probes
 * do not push later steps back.
 */
#include "latency/paced_series.h"

#include "latency/precise_sleep.h"

#include <QElapsedTimer>

namespace velmora {

QCoro::Task<PingReading> pacedSeries(ProbeOnce probe, int count, std::function<bool()> cancelled,
                                     std::chrono::microseconds interval, std::chrono::microseconds startDelay)
{
    const auto isCancelled = [&cancelled] { return cancelled && cancelled(); };
    co_await sleepPrecisely(startDelay);
    QElapsedTimer stopwatch;
    stopwatch.start();
    int attempts = 0;
    QList<int> samples;
    for (int step = 0; step < count; ++step) {
        if (isCancelled())
            break;
        if (step > 0) {
            const std::chrono::microseconds due = interval * step;
            const std::chrono::microseconds passed(stopwatch.nsecsElapsed() / 1000);
            // A probe that overran its slot makes this negative, and the sleep returns at once.
            // With a 250 ms interval, step 2 is due at 500 ms; at 520 ms elapsed it starts
            // immediately.
            co_await sleepPrecisely(due - passed);
            if (isCancelled())
                break;
        }
        ++attempts;
        if (const std::optional<int> sample = co_await probe())
            samples.append(*sample);
    }
    co_return PingReading(attempts, samples);
}

}
