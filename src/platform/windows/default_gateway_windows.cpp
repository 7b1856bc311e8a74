/*
 * Finds the default gateway by running the gateway PowerShell script and parsing its command
 * result.
 */
#include "platform/default_gateway.h"

#include "latency/find_gateway.h"

namespace velmora::platform {

QCoro::Task<std::optional<GatewayInfo>> defaultGateway(CommandRunner runner)
{
    const CommandResult result = co_await runner.runPowerShell(findGatewayScript());
    co_return parseGatewayOutput(result);
}

}
