#pragma once
#include "latency/gateway_info.h"
#include "latency/ping_reading.h"
#include "tunnel/command_runner.h"

#include <QCoroTask>
#include <functional>
#include <optional>

namespace velmora {

// The local link as the last check saw it: the default gateway (none: no default route)
// and the reading of the pings to it.
struct LinkCheck
{
    std::optional<GatewayInfo> gateway;
    std::optional<PingReading> reading;

    bool operator==(const LinkCheck&) const = default;
};

using GatewayLookup = std::function<QCoro::Task<std::optional<GatewayInfo>>()>;

// Finds the gateway and pings it up to 10 times in a row, 1 s each; a gateway silent for
// the first 3 pings is not pinged further. Every step is bounded by the runner's limits.
QCoro::Task<LinkCheck> runLinkCheck(CommandRunner runner);
// The same with the gateway lookup handed in.
QCoro::Task<LinkCheck> runLinkCheck(CommandRunner runner, GatewayLookup lookup);

}
