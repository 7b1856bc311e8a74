/*
 * Takes one latency sample of a game target through the tunnel, choosing ICMP, TCP or UDP by the
 * target's method. makeUdpPinger builds the UDP prober that a caller passes back in on every UDP
 * probe.
 */
#include "latency/live_target_probe.h"

#include "latency/ping_probe.h"
#include "latency/tcp_connect_time.h"
#include "latency/udp_pinger.h"

using namespace std::chrono_literals;

namespace velmora {

std::shared_ptr<UdpPinger> makeUdpPinger(const PingTarget& target)
{
    return std::make_shared<UdpPinger>(target.address, quint16(target.port), target.payload);
}

QCoro::Task<std::optional<int>> liveTargetProbe(CommandRunner runner, PingTarget target, QString tunnelAddress,
                                                std::shared_ptr<UdpPinger> udp)
{
    switch (target.method) {
    case PingMethod::icmp:
        // There is one attempt, so the median returned is that single echo's time, or none when
        // the echo is lost.
        co_return co_await pingHost(std::move(runner), target.address, tunnelAddress, 1);
    case PingMethod::tcp:
        co_return co_await tcpConnectSample(target.address, quint16(target.port), 2s);
    case PingMethod::udp:
        if (!udp)
            co_return std::nullopt;
        co_return co_await udp->probe(1s);
    }
    co_return std::nullopt;
}

}
