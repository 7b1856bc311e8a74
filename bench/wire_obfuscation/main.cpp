// Cost of the wire obfuscation: one transport message wrapped and unwrapped in memory, and
// round trips through a client relay and a node relay on loopback with the development
// seed's values. Prints "name: value unit" lines.
#include "obfuscation/obfuscating_relay.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace velmora::engine;
using Clock = std::chrono::steady_clock;

namespace {

// Fixed values, so every run does the same work. Each caller gets its own copy, and the relay test
// builds one for the node and one for the client.
ObfuscationSettings seedSettings()
{
    ObfuscationSettings settings;
    settings.junkCount = 4;
    settings.junkMin = 40;
    settings.junkMax = 70;
    settings.padding = {37, 91, 18, 7};
    settings.headers = {{{1187452301, 1187452399}, {2045128710, 2045128790}, {3359021044, 3359021101}, {4021877315, 4021877388}}};
    std::string error;
    settings.signatures.push_back(*parseSignaturePacket("<b 0x5d3a71e0c4><r 24>", error));
    return settings;
}

// A message of the given size filled with 0x5a, whose first four bytes are set to 4, 0, 0, 0
// before it is wrapped.
std::vector<uint8_t> transport(size_t size)
{
    std::vector<uint8_t> bytes(size, 0x5a);
    bytes[0] = 4;
    bytes[1] = bytes[2] = bytes[3] = 0;
    return bytes;
}

// Port 0 lets the kernel choose a free port. getsockname then reads the chosen port back into
// port.
int loopbackSocket(uint16_t& port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

// The result of sendto is not checked, so a lost send only shows later as a receive timeout.
void sendTo(int fd, uint16_t port, const std::vector<uint8_t>& bytes)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(port);
    ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
}

// Waits up to a second; answers the size and the sender's port, or −1.
ssize_t receive(int fd, std::vector<uint8_t>& buffer, uint16_t& from)
{
    // poll returns 0 on timeout and a negative value on error; both give −1 without reading
    // anything.
    pollfd watched{fd, POLLIN, 0};
    if (::poll(&watched, 1, 1000) <= 0)
        return -1;
    sockaddr_in address{};
    socklen_t length = sizeof address;
    const ssize_t size = ::recvfrom(fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&address), &length);
    // The sender's port is handed back so the caller can answer the relay that forwarded the
    // datagram.
    from = ntohs(address.sin_port);
    return size;
}

// keep copies each wrapped message into wire, so unwrap reads exactly what wrap produced. Each
// round is one wrap plus one unwrap of a 1452-byte message.
void transformCost()
{
    WireTransform transform(seedSettings());
    std::vector<uint8_t> message = transport(1452), wire(65536);
    size_t wireSize = 0;
    const WireTransform::Send keep = [&](std::span<const uint8_t> d) {
        std::copy(d.begin(), d.end(), wire.begin());
        wireSize = d.size();
    };
    // The total time is divided by the number of rounds: 0.5 s over 500000 rounds gives 1000 ns.
    constexpr int rounds = 500000;
    const auto start = Clock::now();
    for (int i = 0; i < rounds; ++i) {
        transform.wrap(message, keep);
        if (!transform.unwrap({wire.data(), wireSize}))
            std::printf("wire_transform_failure: 1 count\n");
    }
    const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count() / rounds;
    std::printf("wire_transform_wrap_unwrap_1452: %.0f ns\n", ns);
}

// Two plain UDP sockets act as the two WireGuard ends. A datagram sent by the client side passes
// through the client relay and the node relay to the node side, which answers it back along the
// same path.
void relayRoundTrips()
{
    uint16_t clientWireguardPort = 0, nodeWireguardPort = 0;
    const int clientWireguard = loopbackSocket(clientWireguardPort);
    const int nodeWireguard = loopbackSocket(nodeWireguardPort);
    std::string error;
    // The node relay is created first on a free port, because the client relay needs
    // node->localPort() as the address it sends to.
    auto node = ObfuscatingRelay::node(seedSettings(), "127.0.0.1", 0, nodeWireguardPort, error);
    auto client = node ? ObfuscatingRelay::client(seedSettings(), "127.0.0.1", node->localPort(), 0, clientWireguardPort, error) : nullptr;
    if (!client) {
        std::printf("wire_relay_problem: %s\n", error.c_str());
        return;
    }
    // Writing to this eventfd tells both run loops to end. That write happens only after the
    // timing has stopped.
    const int stop = ::eventfd(0, EFD_CLOEXEC);
    std::thread nodeThread([&] { node->run(stop); });
    std::thread clientThread([&] { client->run(stop); });

    std::vector<uint8_t> buffer(65536);
    const auto message = transport(1452);
    constexpr int rounds = 5000;
    int answered = 0;
    const auto start = Clock::now();
    for (int i = 0; i < rounds; ++i) {
        uint16_t from = 0, back = 0;
        sendTo(clientWireguard, client->localPort(), message);
        // A lost or wrongly sized datagram skips the rest of the round. That round, including its
        // wait of up to one second, still counts in the average.
        const ssize_t arrived = receive(nodeWireguard, buffer, from);
        if (arrived != ssize_t(message.size()))
            continue;
        // The reply goes to from, the node relay's sending port, so it travels back through both
        // relays.
        sendTo(nodeWireguard, from, message);
        if (receive(clientWireguard, buffer, back) == ssize_t(message.size()))
            ++answered;
    }
    // Timing stops before the relays are stopped and joined, so shutdown is not included in the
    // result.
    const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / rounds;
    const uint64_t one = 1;
    (void)::write(stop, &one, sizeof one);
    nodeThread.join();
    clientThread.join();
    std::printf("wire_relay_round_trip_1452: %.1f us\n", us);
    std::printf("wire_relay_round_trips_answered: %d of %d\n", answered, rounds);
    ::close(stop);
    ::close(clientWireguard);
    ::close(nodeWireguard);
}

}

int main()
{
    transformCost();
    relayRoundTrips();
    return 0;
}
