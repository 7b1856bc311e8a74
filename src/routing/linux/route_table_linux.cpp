/*
 * Makes the kernel route table the system route table on Linux.
 */
#include "routing/linux/kernel_route_table.h"

namespace velmora {

std::shared_ptr<RouteTable> RouteTable::forSystem(CommandRunner runner)
{
    return std::make_shared<KernelRouteTable>(std::move(runner));
}

}
