/*
 * Grades the local link from the gateway lookup and the loss, jitter and median of its pings.
 */
#include "latency/link_verdict.h"

#include "latency/ping_summary.h"

#include <cmath>

namespace velmora {

std::optional<int> lossPercent(const std::optional<PingReading>& reading)
{
    if (!reading || reading->attempts() <= 0)
        return std::nullopt;
    const int lost = reading->attempts() - int(reading->samples().size());
    // Rounded to whole percent: 1 lost in 10 gives 10, 1 lost in 3 gives 33.
    return int(std::lround(lost * 100.0 / reading->attempts()));
}

LinkVerdict linkVerdict(const LinkCheck& check)
{
    if (!check.gateway)
        return LinkVerdict::offline;
    const std::optional<int> middle = check.reading ? median(*check.reading) : std::nullopt;
    if (!middle)
        return LinkVerdict::silent;
    const int loss = lossPercent(check.reading).value_or(0);
    const int spread = jitter(*check.reading).value_or(0);
    // The grades are tested worst first: median 12 with 10% loss is unstable, median 12 with no
    // loss and jitter 3 is shaky, median 9 with jitter 4 is stable.
    if (loss >= 10 || spread >= 15)
        return LinkVerdict::unstable;
    if (*middle >= 30)
        return LinkVerdict::unstable;
    if (loss > 0 || spread > 4 || *middle > 9)
        return LinkVerdict::shaky;
    return LinkVerdict::stable;
}

}
