/*
 * Reduces a reading's samples to a median and a jitter figure.
 */
#include "latency/ping_summary.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace velmora {

std::optional<int> median(QList<int> samples)
{
    if (samples.isEmpty())
        return std::nullopt;
    std::sort(samples.begin(), samples.end());
    // The list is taken by value, so sorting leaves the caller's order alone. For example, [10,
    // 30, 20, 40] sorts so that index 2 holds 30.
    return samples.at(samples.size() / 2);
}

std::optional<int> median(const PingReading& reading)
{
    return median(reading.samples());
}

std::optional<int> jitter(const PingReading& reading)
{
    const QList<int>& samples = reading.samples();
    if (samples.size() < 2)
        return std::nullopt;
    qint64 total = 0;
    for (qsizetype i = 1; i < samples.size(); ++i)
        total += std::abs(samples.at(i) - samples.at(i - 1));
    // For example, [10, 14, 11] gives (4 + 3) / 2 = 3.5, which rounds to 4. The 64-bit total keeps
    // long lists from overflowing.
    return int(std::lround(double(total) / double(samples.size() - 1)));
}

}
