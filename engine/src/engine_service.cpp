/*
 * Runs one tunnel in the calling process. It reads and parses the configuration file, routes
 * termination signals to a descriptor, and then creates the endpoint socket, the tun interface and
 * the control server in that order. serve then polls all of them until a signal arrives. Tunnel
 * moves echo requests out through EchoRelay and brings replies back in, while the control server
 * answers through the tunnel's UapiHandler. Results: 1 for a refused file, 2 or 3 for a failed
 * start, 4 when polling fails, and 0 after a stop signal.
 */
#include "engine_service.h"

#include "control_server.h"
#include "echo_relay.h"
#include "endpoint_socket.h"
#include "engine_config.h"
#include "engine_log.h"
#include "icmp_echo.h"
#include "tun_interface.h"
#include "tunnel_name.h"
#include "uapi_handler.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velmora::engine {

namespace {

// 1 << 20 bytes is 1 MiB; a file of exactly that size is still accepted.
constexpr size_t kMaxConfigBytes = 1 << 20;

std::optional<std::string> readFile(const std::string& path, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    std::ostringstream text;
    // The whole file is read before its size is checked, so the limit bounds what gets parsed, not
    // what gets read.
    text << file.rdbuf();
    if (text.str().size() > kMaxConfigBytes) {
        error = path + " is larger than a configuration can be";
        return std::nullopt;
    }
    return text.str();
}

// The termination signals arrive on a descriptor, so the loop ends at a known point.
class StopSignals
{
public:
    StopSignals()
    {
        sigemptyset(&m_set);
        for (const int signal : {SIGTERM, SIGINT, SIGHUP})
            sigaddset(&m_set, signal);
        // The signals have to be blocked so that they queue for the signalfd instead of taking
        // their default action; the old mask is kept for the destructor.
        pthread_sigmask(SIG_BLOCK, &m_set, &m_previous);
        m_fd = ::signalfd(-1, &m_set, SFD_CLOEXEC | SFD_NONBLOCK);
    }
    ~StopSignals()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
    }
    int fd() const { return m_fd; }
    int take()
    {
        signalfd_siginfo info{};
        // Returns the number of one queued signal, or 0 when the non-blocking read finds none or
        // reads a short record.
        return ::read(m_fd, &info, sizeof info) == ssize_t(sizeof info) ? int(info.ssi_signo) : 0;
    }

private:
    sigset_t m_set{}, m_previous{};
    int m_fd = -1;
};

class Tunnel
{
public:
    Tunnel(const EngineConfig& config, std::unique_ptr<TunInterface> tun, int endpoint)
        : m_address(config.address), m_tun(std::move(tun)), m_endpoint(endpoint), m_control(config)
    {
    }
    // Only the endpoint socket is closed here; the interface is released through the m_tun
    // unique_ptr.
    ~Tunnel() { ::close(m_endpoint); }

    UapiHandler& control() { return m_control; }
    int tunFd() const { return m_tun->fd(); }
    int endpointFd() const { return m_endpoint; }

    void fromInterface()
    {
        uint8_t packet[65536];
        while (true) {
            // Reads until read returns zero or fails, so a single readiness drains every packet
            // queued on the interface.
            const ssize_t size = ::read(m_tun->fd(), packet, sizeof packet);
            if (size <= 0)
                return;
            const std::span<const uint8_t> bytes(packet, size_t(size));
            const auto echo = readEchoRequest(bytes);
            // Only echo requests to the gateway side of the tunnel's network travel; the
            // engine carries nothing else.
            if (!echo || echo->destination == m_address.address || !m_address.contains(echo->destination))
                continue;
            const auto datagram = m_relay.wrap(bytes, EchoRelay::Clock::now());
            ::send(m_endpoint, datagram.data(), datagram.size(), MSG_NOSIGNAL);
        }
    }

    void fromEndpoint()
    {
        uint8_t datagram[65536];
        while (true) {
            const ssize_t size = ::recv(m_endpoint, datagram, sizeof datagram, 0);
            if (size < 0 && errno == ECONNREFUSED)
                continue; // the endpoint was not listening for an earlier datagram
            if (size <= 0)
                return;
            // Datagrams that unwrap rejects are dropped; an accepted one yields a complete echo
            // reply packet, which is written straight back into the interface.
            const auto returned = m_relay.unwrap({datagram, size_t(size)}, EchoRelay::Clock::now());
            if (returned && ::write(m_tun->fd(), returned->reply.data(), returned->reply.size()) < 0)
                engineLog("writing an echo reply failed: %s", std::strerror(errno));
        }
    }

private:
    Ipv4Prefix m_address;
    std::unique_ptr<TunInterface> m_tun;
    int m_endpoint;
    UapiHandler m_control;
    EchoRelay m_relay;
};

int serve(Tunnel& tunnel, ControlServer& control, StopSignals& signals)
{
    while (true) {
        // The list is rebuilt every round: control.addWatched appends its descriptors after the
        // fixed first three, and control.serve reads them from index 3.
        std::vector<pollfd> watched = {
            {signals.fd(), POLLIN, 0}, {tunnel.tunFd(), POLLIN, 0}, {tunnel.endpointFd(), POLLIN, 0}};
        control.addWatched(watched);
        // The one-second timeout lets control.serve run at least once a second even when there is
        // no traffic.
        const int ready = ::poll(watched.data(), watched.size(), 1000);
        if (ready < 0 && errno != EINTR) {
            engineLog("poll failed: %s", std::strerror(errno));
            return 4;
        }
        // The stop signal is checked before any traffic, so a pending stop wins over packets
        // queued in the same round.
        if (watched[0].revents != 0) {
            engineLog("stopping on signal %d", signals.take());
            return 0;
        }
        if (watched[1].revents != 0)
            tunnel.fromInterface();
        if (watched[2].revents != 0)
            tunnel.fromEndpoint();
        control.serve(watched, 3);
    }
}

}

int runEngineService(const std::string& configPath)
{
    std::string error;
    const std::string name = tunnelNameFromPath(configPath);
    if (!validTunnelName(name)) {
        engineLog("refused: \"%s\" does not name a tunnel", name.c_str());
        return 1;
    }
    const auto text = readFile(configPath, error);
    const auto config = text ? parseEngineConfig(*text, error) : std::nullopt;
    if (!config) {
        engineLog("refused configuration %s: %s", configPath.c_str(), error.c_str());
        return 1;
    }
    // Created before any other resource, so a stop signal that arrives during startup waits in the
    // descriptor and ends serve at its first poll.
    StopSignals signals;
    if (signals.fd() < 0) {
        engineLog("signal descriptor: %s", std::strerror(errno));
        return 2;
    }
    const int endpoint = openEndpointSocket(config->endpointHost, config->endpointPort, error);
    if (endpoint < 0) {
        engineLog("%s", error.c_str());
        return 2;
    }
    auto tun = TunInterface::create(name, config->address, config->mtu, error);
    if (!tun) {
        ::close(endpoint);
        engineLog("interface %s not created: %s", name.c_str(), error.c_str());
        return 2;
    }
    // From here on, the Tunnel destructor closes the endpoint and releases the interface,
    // including on the failure return below.
    Tunnel tunnel(*config, std::move(tun), endpoint);
    // control is declared after tunnel, so it is destroyed first and its callback never outlives
    // the tunnel it captures by reference.
    const auto control = ControlServer::create(
        controlSocketPath(name), [&](std::string_view request) { return tunnel.control().answer(request); }, error);
    if (!control) {
        engineLog("%s", error.c_str());
        return 3;
    }
    engineLog("tunnel %s up: address %s/%d, mtu %d, peer %s:%u, %zu AllowedIPs entries", name.c_str(),
              formatIpv4(config->address.address).c_str(), config->address.length, config->mtu,
              config->endpointHost.c_str(), unsigned(config->endpointPort), config->allowed.size());
    const int result = serve(tunnel, *control, signals);
    engineLog("tunnel %s down", name.c_str());
    return result;
}

}
