/*
 * Restores the resolver first, then removes our routes, each awaited in turn.
 */
#include "routing/leftover_routing.h"

namespace velmora {

QCoro::Task<> collectLeftoverRouting(std::shared_ptr<RouteTable> table, std::shared_ptr<SystemResolver> resolver)
{
    co_await resolver->restore();
    co_await table->removeOwnRoutes();
}

}
