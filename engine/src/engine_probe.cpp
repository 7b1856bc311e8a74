#include "engine_probe.h"

#include "echo_relay.h"
#include "endpoint_socket.h"
#include "engine_config.h"
#include "engine_log.h"
#include "icmp_echo.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <random>
#include <sys/socket.h>
#include <unistd.h>

namespace velmora::engine {

namespace {
constexpr size_t kEchoDataSize = 56; // what ping sends by default
}

int32_t runEngineProbe(const std::string& configText, const std::string& target, uint32_t timeLimitMs, uint32_t attempts)
{
    std::string error;
    const auto config = parseEngineConfig(configText, error);
    if (!config) {
        engineLog("probe refused the configuration: %s", error.c_str());
        return -1;
    }
    const auto destination = parseIpv4(target);
    if (!destination) {
        engineLog("probe target \"%s\" is not an IPv4 address", target.c_str());
        return -1;
    }
    if (attempts == 0 || timeLimitMs == 0)
        return -1;
    const int endpoint = openEndpointSocket(config->endpointHost, config->endpointPort, error);
    if (endpoint < 0) {
        engineLog("probe: %s", error.c_str());
        return -1;
    }
    using Clock = EchoRelay::Clock;
    EchoRelay relay;
    const auto start = Clock::now();
    const auto deadline = start + std::chrono::milliseconds(timeLimitMs);
    EchoRequest echo{config->address.address, *destination, uint16_t(std::random_device{}()), 0};
    int32_t result = -1;
    for (uint32_t attempt = 0; attempt < attempts && result < 0; ++attempt) {
        const auto now = Clock::now();
        if (now >= deadline)
            break;
        // Each attempt waits its share of what is left.
        const auto attemptEnd = now + (deadline - now) / int(attempts - attempt);
        echo.sequence = uint16_t(attempt + 1);
        const auto datagram = relay.wrap(makeEchoRequest(echo, kEchoDataSize), now);
        ::send(endpoint, datagram.data(), datagram.size(), MSG_NOSIGNAL);
        while (result < 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(attemptEnd - Clock::now()).count();
            if (left <= 0)
                break;
            pollfd watched{endpoint, POLLIN, 0};
            if (::poll(&watched, 1, int(std::min<long long>(left, 1000))) <= 0)
                continue;
            uint8_t buffer[65536];
            const ssize_t size = ::recv(endpoint, buffer, sizeof buffer, 0);
            if (size <= 0)
                continue;
            if (const auto returned = relay.unwrap({buffer, size_t(size)}, Clock::now()))
                result = int32_t(std::chrono::duration_cast<std::chrono::milliseconds>(returned->roundTrip).count());
        }
    }
    ::close(endpoint);
    return result;
}

}
