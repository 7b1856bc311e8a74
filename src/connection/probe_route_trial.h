#pragma once
#include "connection/connection_parts.h"
#include "connection/connection_timing.h"
#include "latency/probe_route.h"

#include <QCoroTask>
#include <QList>
#include <functional>
#include <memory>
#include <optional>

namespace velmora {

class CancelToken;
class ConnectionLog;

// Tries routes through the engine's interface-less probe, several at once: each worker takes
// the next untried route, leases it, measures the lease's gateway and releases the lease.
// Lease requests for one exit node go out one at a time. Nothing here throws.
class ProbeRouteTrial
{
public:
    using OnStart = std::function<void(int index)>;
    using OnResult = std::function<void(int index, std::optional<int> ms)>;

    static QCoro::Task<> run(std::shared_ptr<const ConnectionParts> parts, ConnectionTiming timing, ConnectionLog* log,
                             std::shared_ptr<CancelToken> cancel, QString gameId, QList<ProbeRoute> routes,
                             OnStart onStart, OnResult onResult);

private:
    struct Shared;
    static QCoro::Task<> worker(std::shared_ptr<Shared> shared);
    static QCoro::Task<std::optional<int>> tryRoute(std::shared_ptr<Shared> shared, ProbeRoute route);
};

}
