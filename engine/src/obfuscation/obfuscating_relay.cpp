/*
 * Passes UDP datagrams between an outer socket and WireGuard on loopback: outgoing ones are
 * wrapped and incoming ones unwrapped by m_transform. In client mode the outer socket comes from
 * openEndpointSocket, WireGuard talks to a loopback socket, and the last sender accepted there
 * receives every unwrapped datagram. In node mode the outer socket is bound to a listen address,
 * and each remote sender gets its own loopback socket connected to WireGuard's port, so replies
 * read there go back to that remote. m_remotes and m_remoteByFd map those sockets both ways.
 * Either run or the caller's poll, through addWatched and serve, drives the relay.
 */
#include "obfuscation/obfuscating_relay.h"

#include "endpoint_socket.h"
#include "engine_log.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velmora::engine {

namespace {

constexpr size_t kBufferSize = 65536;
// Datagrams read per readiness of one socket, so one busy side cannot starve the others.
constexpr int kBurst = 64;
constexpr std::chrono::seconds kSweepEvery{5};

// host must already be in network byte order, while port is converted here; callers pass s_addr
// values or htonl(INADDR_LOOPBACK).
sockaddr_in socketAddress(uint32_t host, uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = host;
    address.sin_port = htons(port);
    return address;
}

uint16_t boundPort(int fd)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    // Gives the port the kernel actually bound, which matters when 0 was requested; gives 0 if
    // getsockname fails.
    return ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0 ? ntohs(address.sin_port) : 0;
}

int boundSocket(const sockaddr_in& address, std::string& error)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0) {
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
        error = "relay socket on " + std::string(text) + ":" + std::to_string(ntohs(address.sin_port)) + ": " +
                std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

}

// m_buffer is a single 64 KiB heap buffer that every read shares; the first idle sweep falls due
// kSweepEvery after construction.
ObfuscatingRelay::ObfuscatingRelay(Mode mode, const ObfuscationSettings& settings)
    : m_mode(mode), m_transform(settings), m_nextSweep(Clock::now() + kSweepEvery), m_buffer(new uint8_t[kBufferSize])
{
}

ObfuscatingRelay::~ObfuscatingRelay()
{
    for (const auto& [address, remote] : m_remotes)
        ::close(remote.fd);
    for (const int fd : {m_outer, m_local})
        if (fd >= 0)
            ::close(fd);
}

std::unique_ptr<ObfuscatingRelay> ObfuscatingRelay::client(const ObfuscationSettings& settings, const std::string& endpointHost,
                                                           uint16_t endpointPort, uint16_t localPort, uint16_t wireguardPort,
                                                           std::string& error)
{
    // If a later step fails, returning nullptr destroys relay, and its destructor closes any
    // socket already opened.
    std::unique_ptr<ObfuscatingRelay> relay(new ObfuscatingRelay(Mode::client, settings));
    relay->m_outer = openEndpointSocket(endpointHost, endpointPort, error);
    if (relay->m_outer < 0)
        return nullptr;
    relay->m_local = boundSocket(socketAddress(htonl(INADDR_LOOPBACK), localPort), error);
    if (relay->m_local < 0)
        return nullptr;
    relay->m_localPort = boundPort(relay->m_local);
    relay->m_wireguardPort = wireguardPort;
    return relay;
}

std::unique_ptr<ObfuscatingRelay> ObfuscatingRelay::node(const ObfuscationSettings& settings, const std::string& listenAddress,
                                                         uint16_t listenPort, uint16_t wireguardPort, std::string& error)
{
    in_addr host{};
    if (::inet_pton(AF_INET, listenAddress.c_str(), &host) != 1) {
        error = "relay address \"" + listenAddress + "\" is not an IPv4 address";
        return nullptr;
    }
    // Port 0 is refused because every remote socket connects to this port.
    if (wireguardPort == 0) {
        error = "the relay needs the WireGuard listen port";
        return nullptr;
    }
    std::unique_ptr<ObfuscatingRelay> relay(new ObfuscatingRelay(Mode::node, settings));
    relay->m_outer = boundSocket(socketAddress(host.s_addr, listenPort), error);
    if (relay->m_outer < 0)
        return nullptr;
    relay->m_localPort = boundPort(relay->m_outer);
    relay->m_wireguardPort = wireguardPort;
    return relay;
}

void ObfuscatingRelay::addWatched(std::vector<pollfd>& watched) const
{
    watched.push_back({m_outer, POLLIN, 0});
    if (m_local >= 0)
        watched.push_back({m_local, POLLIN, 0});
    for (const auto& [address, remote] : m_remotes)
        watched.push_back({remote.fd, POLLIN, 0});
}

void ObfuscatingRelay::serve(const std::vector<pollfd>& watched, size_t first)
{
    for (size_t i = first; i < watched.size(); ++i) {
        if (watched[i].revents == 0)
            continue;
        const int fd = watched[i].fd;
        if (fd == m_outer)
            readOuter();
        else if (fd == m_local)
            readLocal();
        else if (m_remoteByFd.count(fd) > 0) // may have gone while serving an earlier one
            readRemote(fd);
    }
    // Idle remotes are swept after the traffic is handled, at most once per kSweepEvery, and only
    // when serve runs.
    if (const auto now = Clock::now(); now >= m_nextSweep) {
        m_nextSweep = now + kSweepEvery;
        forgetIdle(now);
    }
}

void ObfuscatingRelay::run(int stopFd)
{
    std::vector<pollfd> watched;
    while (true) {
        // The stop descriptor always sits at index 0; the rest is rebuilt each round because
        // remote sockets come and go.
        watched.assign(1, {stopFd, POLLIN, 0});
        addWatched(watched);
        const int ready = ::poll(watched.data(), watched.size(), 1000);
        if (ready < 0 && errno != EINTR) {
            engineLog("relay poll failed: %s", std::strerror(errno));
            return;
        }
        if (ready > 0 && watched[0].revents != 0)
            return;
        serve(watched, 1);
    }
}

void ObfuscatingRelay::readOuter()
{
    // At most kBurst datagrams per call; an ECONNREFUSED still uses one of them, and any other
    // error, such as EAGAIN on an empty socket, ends the call.
    for (int count = 0; count < kBurst; ++count) {
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t size = ::recvfrom(m_outer, m_buffer.get(), kBufferSize, 0, reinterpret_cast<sockaddr*>(&from), &length);
        if (size < 0 && errno == ECONNREFUSED)
            continue; // the endpoint was not listening for an earlier datagram
        if (size < 0)
            return;
        const auto message = m_transform.unwrap({m_buffer.get(), size_t(size)});
        if (!message)
            continue;
        // A client sends out of m_local, so WireGuard sees the datagram arrive from the relay's
        // own port.
        if (m_mode == Mode::client) {
            if (m_wireguard.port == 0)
                continue; // nothing local has spoken yet: there is no one to hand it to
            const sockaddr_in to = socketAddress(m_wireguard.host, m_wireguard.port);
            ::sendto(m_local, message->data(), message->size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
            continue;
        }
        // If no loopback socket can be found or opened for this sender, the datagram is dropped.
        const int fd = remoteSocket({from.sin_addr.s_addr, ntohs(from.sin_port)}, Clock::now());
        if (fd >= 0)
            ::send(fd, message->data(), message->size(), MSG_NOSIGNAL);
    }
}

void ObfuscatingRelay::readLocal()
{
    for (int count = 0; count < kBurst; ++count) {
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t size = ::recvfrom(m_local, m_buffer.get(), kBufferSize, 0, reinterpret_cast<sockaddr*>(&from), &length);
        if (size < 0)
            return;
        // With m_wireguardPort set to 51820, a loopback datagram from port 40000 is dropped; with
        // 0, any loopback port is accepted.
        const Address sender{from.sin_addr.s_addr, ntohs(from.sin_port)};
        // Only the local WireGuard may use the relay: loopback, and its port when known.
        if (sender.host != htonl(INADDR_LOOPBACK) || (m_wireguardPort != 0 && sender.port != m_wireguardPort))
            continue;
        if (m_transform.wrap({m_buffer.get(), size_t(size)}, [&](std::span<const uint8_t> datagram) { sendOuter(datagram, nullptr); }))
            m_wireguard = sender;
    }
}

void ObfuscatingRelay::readRemote(int fd)
{
    // to is copied because the sending callback keeps a pointer to it; the Remote reference stays
    // valid since nothing in the loop changes the maps.
    const Address to = m_remoteByFd.at(fd);
    Remote& remote = m_remotes.at(to);
    for (int count = 0; count < kBurst; ++count) {
        const ssize_t size = ::recv(fd, m_buffer.get(), kBufferSize, 0);
        if (size < 0 && errno == ECONNREFUSED)
            continue; // WireGuard was not listening for an earlier datagram
        if (size < 0)
            return;
        // Each datagram from WireGuard refreshes lastSeen, so a remote that WireGuard still
        // answers is not swept as idle.
        remote.lastSeen = Clock::now();
        m_transform.wrap({m_buffer.get(), size_t(size)}, [&](std::span<const uint8_t> datagram) { sendOuter(datagram, &to); });
    }
}

// A null destination uses send, which goes to the outer socket's connected peer; a node passes the
// remote's address instead.
void ObfuscatingRelay::sendOuter(std::span<const uint8_t> datagram, const Address* to)
{
    // A full socket buffer drops the datagram, as the network would.
    if (!to) {
        ::send(m_outer, datagram.data(), datagram.size(), MSG_NOSIGNAL);
        return;
    }
    const sockaddr_in address = socketAddress(to->host, to->port);
    ::sendto(m_outer, datagram.data(), datagram.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

int ObfuscatingRelay::remoteSocket(const Address& from, Clock::time_point now)
{
    if (const auto found = m_remotes.find(from); found != m_remotes.end()) {
        found->second.lastSeen = now;
        return found->second.fd;
    }
    // At capacity the least recently seen remote is dropped before the new one is added, so the
    // map never exceeds kMaxRemotes, even if opening the new socket then fails.
    if (m_remotes.size() >= kMaxRemotes) {
        auto oldest = m_remotes.begin();
        for (auto it = m_remotes.begin(); it != m_remotes.end(); ++it)
            if (it->second.lastSeen < oldest->second.lastSeen)
                oldest = it;
        dropRemote(oldest);
    }
    std::string error;
    // Port 0 gives each remote its own ephemeral loopback port; connecting to WireGuard means recv
    // returns only WireGuard's datagrams and send needs no address.
    const int fd = boundSocket(socketAddress(htonl(INADDR_LOOPBACK), 0), error);
    const sockaddr_in wireguard = socketAddress(htonl(INADDR_LOOPBACK), m_wireguardPort);
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&wireguard), sizeof wireguard) < 0) {
        engineLog("relay: no loopback socket for a remote: %s", fd < 0 ? error.c_str() : std::strerror(errno));
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    m_remotes[from] = {fd, now};
    m_remoteByFd[fd] = from;
    return fd;
}

void ObfuscatingRelay::dropRemote(std::map<Address, Remote>::iterator remote)
{
    // The fd entry is erased first while the node is still valid, because erasing the node
    // invalidates the iterator.
    m_remoteByFd.erase(remote->second.fd);
    ::close(remote->second.fd);
    m_remotes.erase(remote);
}

void ObfuscatingRelay::forgetIdle(Clock::time_point now)
{
    for (auto it = m_remotes.begin(); it != m_remotes.end();) {
        // next is saved before dropRemote can invalidate it; an entry idle for exactly kRemoteIdle
        // is kept.
        const auto next = std::next(it);
        if (now - it->second.lastSeen > kRemoteIdle)
            dropRemote(it);
        it = next;
    }
}

}
