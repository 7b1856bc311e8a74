#pragma once
#include <chrono>
#include <vector>

namespace velmora {

// The waits and periods of a connection; the defaults are the product's, tests shorten them.
struct ConnectionTiming
{
    // How long the gateway may stay silent after bring-up, and the pause between its pings.
    std::chrono::milliseconds gatewayLimit = std::chrono::seconds(20);
    std::chrono::milliseconds trialGatewayLimit = std::chrono::seconds(12);
    std::chrono::milliseconds gatewayPause = std::chrono::milliseconds(500);
    // How long a connect waits for the game's ping targets.
    std::chrono::milliseconds targetListWait = std::chrono::seconds(3);
    // A game's ping targets are fetched again once the cached list is this old.
    std::chrono::milliseconds targetListAge = std::chrono::minutes(30);

    // The monitoring cycle while connected.
    std::chrono::milliseconds statusPeriod = std::chrono::seconds(5);
    int statusGatewayPings = 3;
    int statusTargetSteps = 4;
    std::chrono::milliseconds statusTargetInterval = std::chrono::milliseconds(750);

    // Lease renewal: the lease's period in seconds, each second this long, never below the
    // floor (a lease asking for zero or less would otherwise renew in a tight loop).
    std::chrono::milliseconds renewalSecond = std::chrono::seconds(1);
    std::chrono::milliseconds renewalFloor = std::chrono::seconds(10);

    // Rebuilding a dead connection: the pause before each attempt, one entry per attempt.
    std::vector<std::chrono::milliseconds> reconnectSpacing{std::chrono::seconds(1), std::chrono::seconds(2),
                                                            std::chrono::seconds(4), std::chrono::seconds(8),
                                                            std::chrono::seconds(16)};
    // Route and interface changes come in bursts: the default route is read once they settle.
    std::chrono::milliseconds routeSettle = std::chrono::milliseconds(1500);

    // The interface-less route trial.
    int probeWorkers = 6;
    std::chrono::milliseconds probeLimit = std::chrono::seconds(12);

    std::chrono::milliseconds renewalPeriod(int renewAfterSeconds) const
    {
        const auto period = renewalSecond * renewAfterSeconds;
        return period < renewalFloor ? renewalFloor : period;
    }
};

}
