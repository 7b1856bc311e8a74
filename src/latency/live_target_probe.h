#pragma once
#include "api/records/ping_target.h"
#include "tunnel/command_runner.h"

#include <QCoroTask>
#include <memory>
#include <optional>

namespace velmora {

class UdpPinger;

// The UDP prober a connection keeps for its live target; made on first use.
std::shared_ptr<UdpPinger> makeUdpPinger(const PingTarget& target);

// One probe of the game's target through the running tunnel: ICMP from the tunnel address
// (so the echo leaves through the tunnel), a TCP connect, or a probe on the connection's
// own UDP prober (`udp` is required for UDP targets). Milliseconds or none.
QCoro::Task<std::optional<int>> liveTargetProbe(CommandRunner runner, PingTarget target, QString tunnelAddress,
                                                std::shared_ptr<UdpPinger> udp);

}
