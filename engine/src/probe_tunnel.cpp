/*
 * Checks whether a tunnel config works by pinging a target through it, answering the round-trip
 * time in milliseconds, or -1 on any failure or timeout. The relay and one loopback socket are
 * opened in the current network namespace. The process then moves into a namespace of its own,
 * where wireguard-go, a second loopback socket and a raw ICMP socket live. NamespaceBridge passes
 * datagrams between the two loopback sockets, so wireguard-go's traffic leaves through the relay's
 * wrapping towards the real endpoint. One poll loop drives the bridge, the relay and the echo
 * socket until a reply, the deadline, the end of the last attempt or wireguard-go's exit.
 */
#include "probe_tunnel.h"

#include "engine_config.h"
#include "engine_log.h"
#include "interface_setup.h"
#include "obfuscation/obfuscating_relay.h"
#include "obfuscation/obfuscation_settings.h"
#include "wireguard_process.h"
#include "wireguard_requests.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <linux/if.h>
#include <net/route.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <random>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velmora::engine {

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kInterface = "probe";
constexpr size_t kEchoDataSize = 56; // what ping sends by default

// Owns one descriptor and closes it when it goes out of scope, -1 meaning none; it cannot be
// copied, so each descriptor is closed once.
class Descriptor
{
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

int loopbackSocket(uint16_t& port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) < 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

// A connected UDP socket can use send without an address, and the kernel delivers to it only
// datagrams from that peer.
bool connectLoopback(int fd, uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

// Loopback in a new network namespace starts down; the flags are read first so that only IFF_UP is
// added.
bool loopbackUp()
{
    Descriptor control(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    if (control.get() < 0 || ::ioctl(control.get(), SIOCGIFFLAGS, &request) < 0)
        return false;
    request.ifr_flags |= IFF_UP;
    return ::ioctl(control.get(), SIOCSIFFLAGS, &request) == 0;
}

// Everything in the private namespace goes through its tunnel, whatever the target.
bool routeEverythingInto(const char* interface, std::string& error)
{
    Descriptor control(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    rtentry route{};
    auto* destination = reinterpret_cast<sockaddr_in*>(&route.rt_dst);
    auto* mask = reinterpret_cast<sockaddr_in*>(&route.rt_genmask);
    destination->sin_family = mask->sin_family = AF_INET;
    route.rt_flags = RTF_UP;
    // rt_dev takes a mutable char pointer, so the name is copied into a local string that outlives
    // the ioctl.
    std::string device = interface;
    route.rt_dev = device.data();
    if (control.get() < 0 || ::ioctl(control.get(), SIOCADDRT, &route) < 0) {
        error = std::string("routing into the probe's tunnel: ") + std::strerror(errno);
        return false;
    }
    return true;
}

// Datagrams between wireguard-go inside the private namespace and the relay outside it: one
// socket in each namespace, each handing on what the other reads.
class NamespaceBridge
{
public:
    // Neither descriptor is owned: the caller keeps both open for as long as the bridge is used.
    NamespaceBridge(int outside, int inside) : m_outside(outside), m_inside(inside) {}

    void addWatched(std::vector<pollfd>& watched) const
    {
        watched.push_back({m_outside, POLLIN, 0});
        watched.push_back({m_inside, POLLIN, 0});
    }
    // Expects the two entries addWatched pushed, at first and first + 1: outside, then inside.
    void serve(const std::vector<pollfd>& watched, size_t first)
    {
        if (watched[first].revents != 0)
            outward(false);
        if (watched[first + 1].revents != 0)
            outward(true);
    }

private:
    void outward(bool fromInside)
    {
        uint8_t buffer[65536];
        // At most 64 datagrams per wake-up keep one busy side from starving the rest of the loop;
        // both sockets are non-blocking, so a drained one ends the burst with an error.
        for (int burst = 0; burst < 64; ++burst) {
            sockaddr_in sender{};
            socklen_t length = sizeof sender;
            const int from = fromInside ? m_inside : m_outside;
            const ssize_t size = ::recvfrom(from, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&sender), &length);
            if (size < 0)
                return;
            // The latest inside sender is taken as wireguard-go's address, and the outside socket
            // is connected to the relay, so send reaches it. Outside datagrams that come before
            // wireguard-go has sent anything are dropped.
            if (fromInside) {
                m_wireguard = sender;
                m_knowsWireguard = true;
                ::send(m_outside, buffer, size_t(size), MSG_NOSIGNAL);
            } else if (m_knowsWireguard) {
                ::sendto(m_inside, buffer, size_t(size), 0, reinterpret_cast<sockaddr*>(&m_wireguard), sizeof m_wireguard);
            }
        }
    }

    int m_outside, m_inside;
    sockaddr_in m_wireguard{};
    bool m_knowsWireguard = false;
};

// The Internet checksum: big-endian 16-bit words summed with end-around carry, a trailing odd byte
// taken as the high half of a word, then inverted.
uint16_t checksum(const uint8_t* data, size_t size)
{
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < size; i += 2)
        sum += uint32_t(data[i] << 8 | data[i + 1]);
    if (size % 2)
        sum += uint32_t(data[size - 1] << 8);
    while (sum >> 16)
        sum = (sum & 0xffff) + (sum >> 16);
    return uint16_t(~sum);
}

// A 64-byte echo request: type ICMP_ECHO, code 0, big-endian identifier and sequence, data bytes 0
// to 55. The checksum is computed while its own field is still zero, then stored.
std::vector<uint8_t> echoRequest(uint16_t identifier, uint16_t sequence)
{
    std::vector<uint8_t> message(8 + kEchoDataSize, 0);
    message[0] = ICMP_ECHO;
    message[4] = uint8_t(identifier >> 8);
    message[5] = uint8_t(identifier);
    message[6] = uint8_t(sequence >> 8);
    message[7] = uint8_t(sequence);
    for (size_t i = 0; i < kEchoDataSize; ++i)
        message[8 + i] = uint8_t(i);
    const uint16_t sum = checksum(message.data(), message.size());
    message[2] = uint8_t(sum >> 8);
    message[3] = uint8_t(sum);
    return message;
}

// The echo reply from `target` to the request just sent: raw sockets get the IPv4 header first.
bool isOurReply(const uint8_t* packet, size_t size, uint32_t target, uint16_t identifier, uint16_t sequence)
{
    // The IHL nibble gives the header length in 32-bit words, 5 meaning 20 bytes, and the 8-byte
    // ICMP header must fit after it. Only the current sequence matches, so a late reply to an
    // earlier attempt is ignored.
    if (size < 20 || (packet[0] >> 4) != 4)
        return false;
    const size_t header = size_t(packet[0] & 0x0f) * 4;
    if (size < header + 8)
        return false;
    uint32_t source = 0;
    std::memcpy(&source, packet + 12, 4);
    const uint8_t* icmp = packet + header;
    return ntohl(source) == target && icmp[0] == ICMP_ECHOREPLY && uint16_t(icmp[4] << 8 | icmp[5]) == identifier
           && uint16_t(icmp[6] << 8 | icmp[7]) == sequence;
}

// Asks wireguard-go through its configuration interface; "last_handshake_time_sec=" is 24
// characters, and a value of exactly 0 means no handshake yet. A failed exchange gives an empty
// reply, which counts as not done.
bool handshakeDone(const WireguardProcess& wireguard)
{
    std::string error;
    const std::string reply = wireguard.exchange("get=1\n\n", error);
    const size_t at = reply.find("last_handshake_time_sec=");
    return at != std::string::npos && reply.compare(at + 24, 2, "0\n") != 0;
}

// Milliseconds left until deadline, for poll, clamped at 0 once it has passed.
int remainingMs(Clock::time_point deadline)
{
    return int(std::max<long long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count()));
}

}

int32_t probeThroughPrivateTunnel(const std::string& configText, const std::string& target, uint32_t timeLimitMs,
                                  uint32_t attempts)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeLimitMs);
    std::string error;
    auto config = parseEngineConfig(configText, error);
    const auto obfuscation = config ? ObfuscationSettings::fromConfig(*config, error) : std::nullopt;
    const auto destination = parseIpv4(target);
    // Every failure from here on is logged and answers -1; zero attempts is refused up front.
    if (!config || !obfuscation || !destination || attempts == 0) {
        // A bad target is named first; otherwise the error is whichever parse failed.
        engineLog("probe refused: %s", !destination ? "the target is not an IPv4 address" : error.c_str());
        return -1;
    }

    // Outside: the relay to the real endpoint and the bridge's outer end.
    uint16_t outsidePort = 0;
    const Descriptor outside(loopbackSocket(outsidePort));
    // The relay's wireguardPort is the outside socket's port, so it takes plain messages only from
    // the bridge; its own local port is left to the kernel.
    auto relay = outside.get() < 0 ? nullptr
                                   : ObfuscatingRelay::client(*obfuscation, config->endpointHost, config->endpointPort, 0,
                                                              outsidePort, error);
    // The outside socket is connected to the relay's local port, where the bridge hands on
    // wireguard-go's datagrams.
    if (!relay || !connectLoopback(outside.get(), relay->localPort())) {
        engineLog("probe: %s", error.c_str());
        return -1;
    }
    // Inside: a network namespace only this process and its wireguard-go have.
    if (::unshare(CLONE_NEWNET) < 0 || !loopbackUp()) {
        engineLog("probe: no network namespace of its own: %s", std::strerror(errno));
        return -1;
    }
    // Sockets opened after unshare belong to the new namespace; those opened before, the relay's
    // included, stay in the old one.
    uint16_t insidePort = 0;
    const Descriptor inside(loopbackSocket(insidePort));
    NamespaceBridge bridge(outside.get(), inside.get());
    // wireguard-go gets what is left of the overall time to start.
    auto wireguard = WireguardProcess::start(kInterface, std::chrono::milliseconds(remainingMs(deadline)), error);
    if (!wireguard) {
        engineLog("probe: %s", error.c_str());
        return -1;
    }
    // The target goes through the tunnel whatever the file routes; keepalive starts the handshake at once.
    config->allowed.push_back({"", Ipv4Prefix{*destination, 32}});
    config->persistentKeepalive = 1;
    std::string failure;
    // Each request must be answered with errno=0; the peer's endpoint is the inside socket, so
    // wireguard-go's datagrams reach the bridge. The steps stop at the first failure, leaving
    // failure set.
    const bool configured =
        wireguard->exchange(interfaceRequest(*config, 0), failure).ends_with("errno=0\n\n")
        && wireguard->exchange(peerRequest(*config, "127.0.0.1:" + std::to_string(insidePort)), failure).ends_with("errno=0\n\n")
        && setUpInterface(kInterface, config->address, config->mtu, failure) && routeEverythingInto(kInterface, failure);
    // Opened inside the namespace, so its requests follow the default route into the tunnel;
    // replies arrive with their IPv4 header.
    const Descriptor echo(::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_ICMP));
    if (!configured || echo.get() < 0) {
        // failure stays empty when only the raw socket failed, so errno explains it then.
        engineLog("probe: tunnel not set up: %s", failure.empty() ? std::strerror(errno) : failure.c_str());
        return -1;
    }

    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(*destination);
    // A random identifier keeps replies to other pings from matching.
    const uint16_t identifier = uint16_t(std::random_device{}());
    bool ready = false;
    auto nextCheck = Clock::now();
    uint32_t sent = 0;
    Clock::time_point sentAt, attemptEnd;
    while (Clock::now() < deadline) {
        const auto now = Clock::now();
        // Until the handshake is seen, wireguard-go is asked every 10 ms and no request is sent.
        if (!ready && now >= nextCheck) {
            ready = handshakeDone(*wireguard);
            nextCheck = now + std::chrono::milliseconds(10);
        }
        // The first request goes out as soon as the handshake is done, each later one when the
        // previous window ends; once the last window has ended the loop stops.
        if (ready && (sent == 0 || now >= attemptEnd)) {
            if (sent == attempts)
                break;
            // Each attempt waits its share of what is left.
            attemptEnd = now + (deadline - now) / int(attempts - sent);
            // Example: 3000 ms left with 3 attempts gives a 1000 ms window; with 2000 ms left and
            // 2 to go the next also gets 1000 ms. Sequence numbers start at 1 and equal sent.
            const auto message = echoRequest(identifier, uint16_t(++sent));
            sentAt = Clock::now();
            ::sendto(echo.get(), message.data(), message.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        }
        // Rebuilt each pass: the echo socket at 0, wireguard-go's exit at 1, the bridge at 2 and
        // 3, then the relay's entries from relayFirst.
        std::vector<pollfd> watched = {{echo.get(), POLLIN, 0}, {wireguard->exitFd(), POLLIN, 0}};
        bridge.addWatched(watched);
        const size_t relayFirst = watched.size();
        relay->addWatched(watched);
        // Waits no later than the deadline or the current attempt's end, and only 10 ms while the
        // handshake is pending.
        const int wait = std::min(remainingMs(deadline), ready ? remainingMs(attemptEnd) : 10);
        if (::poll(watched.data(), watched.size(), wait) < 0 && errno != EINTR)
            return -1;
        // wireguard-go exiting ends the probe as failed.
        if (watched[1].revents != 0)
            return -1;
        bridge.serve(watched, 2);
        relay->serve(watched, relayFirst);
        if (watched[0].revents != 0) {
            uint8_t packet[2048];
            ssize_t size;
            // Drains every packet the raw socket holds, since it also receives other ICMP in the
            // namespace; the time returned runs from the latest request to reading its reply.
            while ((size = ::recv(echo.get(), packet, sizeof packet, 0)) > 0)
                if (sent > 0 && isOurReply(packet, size_t(size), *destination, identifier, uint16_t(sent)))
                    return int32_t(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sentAt).count());
        }
    }
    return -1;
}

}
