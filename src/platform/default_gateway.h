#pragma once
#include "latency/gateway_info.h"
#include "tunnel/command_runner.h"

#include <QCoroTask>
#include <optional>

namespace velmora::platform {

// The IPv4 default route with the lowest metric and the adapter it leaves through
// (Windows: the gateway script through the runner; Linux: the kernel's route table).
// None without such a route. Never raises.
QCoro::Task<std::optional<GatewayInfo>> defaultGateway(CommandRunner runner);

}
