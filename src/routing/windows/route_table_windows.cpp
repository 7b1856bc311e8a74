/*
 * On Windows, the system route table is the PowerShell-backed one.
 */
#include "routing/powershell_route_table.h"

namespace velmora {

std::shared_ptr<RouteTable> RouteTable::forSystem(CommandRunner runner)
{
    return std::make_shared<PowerShellRouteTable>(std::move(runner));
}

}
