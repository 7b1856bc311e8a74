#pragma once
#include "routing/route_table.h"
#include "routing/system_resolver.h"

#include <QCoroTask>
#include <memory>

namespace velmora {

// At start: what a run that ended without its take-down left of the system's routes and
// resolver goes (the resolver first, then every route of ours). Never raises.
QCoro::Task<> collectLeftoverRouting(std::shared_ptr<RouteTable> table, std::shared_ptr<SystemResolver> resolver);

}
