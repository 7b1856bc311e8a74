/*
 * Checks the local link by looking up the default gateway, then pinging it one echo at a time.
 * Without a gateway the check ends with no reading.
 */
#include "latency/link_check.h"

#include "latency/find_gateway.h"
#include "latency/ping_probe.h"

namespace velmora {

namespace {

constexpr int kPings = 10;
// Many modems drop echo requests; three silent pings are enough to tell.
constexpr int kSilentAfter = 3;

QCoro::Task<PingReading> pingGateway(CommandRunner runner, QString gateway)
{
    int attempts = 0;
    QList<int> samples;
    while (attempts < kPings) {
        const std::optional<int> sample = co_await pingGatewayOnce(runner, gateway);
        ++attempts;
        if (sample)
            samples.append(*sample);
        // Only the first 3 attempts decide silence: one answer among them keeps the pings going to
        // 10, and a gateway falling silent later is not cut short. Silent from the start gives 3
        // attempts and no samples.
        if (attempts == kSilentAfter && samples.isEmpty())
            break;
    }
    co_return PingReading(attempts, samples);
}

}

QCoro::Task<LinkCheck> runLinkCheck(CommandRunner runner)
{
    GatewayLookup lookup = [runner]() { return findGateway(runner); };
    co_return co_await runLinkCheck(runner, lookup);
}

QCoro::Task<LinkCheck> runLinkCheck(CommandRunner runner, GatewayLookup lookup)
{
    LinkCheck check;
    check.gateway = co_await lookup();
    if (!check.gateway)
        co_return check;
    check.reading = co_await pingGateway(runner, check.gateway->gateway);
    co_return check;
}

}
