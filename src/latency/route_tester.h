#pragma once
#include "latency/probe_route.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace velmora {

class CancelToken;

// The connection's three route-trial calls, as a route trial uses them.
class RouteTester
{
public:
    using OnStart = std::function<void(int index)>;
    using OnResult = std::function<void(int index, std::optional<int> ms)>;

    virtual ~RouteTester() = default;

    // Whether routes can be tried at once without touching the computer's network.
    virtual QCoro::Task<bool> probeUsable() = 0;
    // Tries the routes several at once; reports each start and result by index.
    virtual QCoro::Task<> tryRoutesWithProbe(std::shared_ptr<CancelToken> cancel, QString gameId,
                                             QList<ProbeRoute> routes, OnStart onStart, OnResult onResult) = 0;
    // Brings a real tunnel up for the route, measures it and takes it down; none on failure.
    virtual QCoro::Task<std::optional<int>> tryRouteWithTunnel(std::shared_ptr<CancelToken> cancel, QString gameId,
                                                               QString exitId, std::optional<QString> viaId) = 0;
};

}
