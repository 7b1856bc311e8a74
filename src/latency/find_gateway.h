#pragma once
#include "latency/gateway_info.h"
#include "tunnel/command_result.h"
#include "tunnel/command_runner.h"

#include <QCoroTask>
#include <QString>
#include <optional>

namespace velmora {

// The PowerShell that picks the IPv4 default route with the lowest route plus interface
// metric and prints its next hop and adapter as one compact JSON object.
QString findGatewayScript();

// Reads that script's output. A failed run, empty output, text that is not a JSON object,
// or a next hop that is empty or 0.0.0.0 give none; missing keys read as empty text.
std::optional<GatewayInfo> parseGatewayOutput(const CommandResult& result);

// The machine's default gateway, by the platform's own means; none without a default route.
QCoro::Task<std::optional<GatewayInfo>> findGateway(CommandRunner runner);

}
