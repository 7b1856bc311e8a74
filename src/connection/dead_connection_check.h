#pragma once
#include "latency/gateway_info.h"

#include <QString>
#include <optional>

namespace velmora {

// Why a live connection is taken as dead.
enum class DeathSign { gatewaySilent, routeChanged, resumed, engineDied };

// The connection-log line of a detection.
QString deathSignLogText(DeathSign sign);

// Decides from what the connection sees that its tunnel no longer carries anything: the
// gateway silent in three status polls in a row, the default route (its next hop or the
// interface carrying the endpoint) changed, the system back from sleep, or the engine gone.
// The first sign ends the watch: one dead connection gives one verdict, until the next
// connection starts it again.
class DeadConnectionCheck
{
public:
    static constexpr int kSilentPolls = 3;

    // A connection went live; `route` is the default route it went out by (none: unknown).
    void start(std::optional<GatewayInfo> route);
    void stop();
    bool watching() const { return m_watching; }
    int silentPolls() const { return m_silent; }

    // Each input gives the verdict once it is reached, otherwise none.
    std::optional<DeathSign> gatewayReading(int replies);
    std::optional<DeathSign> routeReading(const std::optional<GatewayInfo>& route);
    std::optional<DeathSign> resumed();
    std::optional<DeathSign> engineDied();

private:
    std::optional<DeathSign> conclude(DeathSign sign);

    bool m_watching = false;
    int m_silent = 0;
    std::optional<GatewayInfo> m_route;
};

}
