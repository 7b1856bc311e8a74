/*
 * Puts a UDP gate in front of a node's relay. Clients send to the public port, and each client
 * address gets its own connected loopback socket toward the relay's inner port. Traffic toward the
 * relay passes at once. Replies from the relay are dropped, or queued by due time and sent from
 * the public socket. The caller owns the poll loop: it collects descriptors with `addWatched`,
 * sleeps at most `nextDueMs`, then calls `serve` with the index where this gate's entries begin.
 */
#include "conditions_gate.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velmora::engine {

namespace {

// Each read call handles at most this many datagrams, so one busy socket cannot hold up the rest
// of the poll loop.
constexpr int kBurst = 64;

sockaddr_in address(uint32_t host, uint16_t port)
{
    sockaddr_in out{};
    out.sin_family = AF_INET;
    out.sin_addr.s_addr = host;
    out.sin_port = htons(port);
    return out;
}

}

std::unique_ptr<ConditionsGate> ConditionsGate::create(uint16_t publicPort, uint16_t innerPort, std::string& error)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const sockaddr_in any = address(htonl(INADDR_ANY), publicPort);
    // The socket is non-blocking, so the read loops stop when recvfrom or recv returns an error,
    // including when nothing is left to read.
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof any) < 0) {
        error = "node port " + std::to_string(publicPort) + ": " + std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<ConditionsGate>(new ConditionsGate(fd, innerPort));
}

ConditionsGate::~ConditionsGate()
{
    for (const auto& [fd, remote] : m_remoteByInner)
        ::close(fd);
    ::close(m_outer);
}

void ConditionsGate::addWatched(std::vector<pollfd>& watched) const
{
    // The public socket comes first and the loopback sockets follow, which is the order `serve`
    // finds them in from `first` onward.
    watched.push_back({m_outer, POLLIN, 0});
    for (const auto& [fd, remote] : m_remoteByInner)
        watched.push_back({fd, POLLIN, 0});
}

void ConditionsGate::serve(const std::vector<pollfd>& watched, size_t first)
{
    for (size_t i = first; i < watched.size(); ++i) {
        if (watched[i].revents == 0)
            continue;
        if (watched[i].fd == m_outer)
            readOuter();
        else if (m_remoteByInner.count(watched[i].fd) > 0)
            readInner(watched[i].fd);
    }
    // Due datagrams go out on every call, whether or not any descriptor was ready, so a poll that
    // timed out for a held datagram still sends it.
    sendDue();
}

int ConditionsGate::nextDueMs() const
{
    if (m_held.empty())
        return -1;
    // Rounding up means a datagram due in 0.2 ms gives 1 rather than 0, so the caller does not
    // spin. A time already past gives 0.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(m_held.top().due - Clock::now()).count();
    return int(std::max<long long>(0, left));
}

void ConditionsGate::readOuter()
{
    uint8_t buffer[65536];
    for (int burst = 0; burst < kBurst; ++burst) {
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t size = ::recvfrom(m_outer, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
        if (size < 0)
            return;
        // A blocked gate still reads client datagrams, so they are consumed and dropped rather
        // than left queued.
        if (m_conditions.blocked)
            continue;
        // The network-order address shifted left 16 bits, with the port in the low 16 bits, gives
        // each client address and port one 48-bit key.
        const uint64_t remote = uint64_t(from.sin_addr.s_addr) << 16 | ntohs(from.sin_port);
        auto inner = m_innerByRemote.find(remote);
        if (inner == m_innerByRemote.end()) {
            // Past 256 known clients, datagrams from new ones are dropped. Known clients keep
            // their sockets for the gate's lifetime.
            if (m_innerByRemote.size() >= kMaxRemotes)
                continue;
            const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            const sockaddr_in relay = address(htonl(INADDR_LOOPBACK), m_innerPort);
            // Connecting the loopback socket gives it its own source port, which is how the relay
            // tells clients apart, and lets `recv` return only the relay's replies.
            if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&relay), sizeof relay) < 0) {
                if (fd >= 0)
                    ::close(fd);
                continue;
            }
            inner = m_innerByRemote.emplace(remote, fd).first;
            m_remoteByInner[fd] = remote;
        }
        ::send(inner->second, buffer, size_t(size), MSG_NOSIGNAL);
    }
}

void ConditionsGate::readInner(int fd)
{
    const uint64_t remote = m_remoteByInner.at(fd);
    uint8_t buffer[65536];
    for (int burst = 0; burst < kBurst; ++burst) {
        const ssize_t size = ::recv(fd, buffer, sizeof buffer, 0);
        if (size < 0)
            return;
        // With 4096 replies already queued, further replies are dropped.
        if (m_conditions.blocked || m_held.size() >= kMaxQueued)
            continue;
        if (m_conditions.lossPercent > 0 && std::uniform_real_distribution<double>(0, 100)(m_random) < m_conditions.lossPercent)
            continue;
        int delay = m_conditions.delayMs;
        if (m_conditions.jitterMs > 0)
            delay += std::uniform_int_distribution<int>(-m_conditions.jitterMs, m_conditions.jitterMs)(m_random);
        const auto due = Clock::now() + std::chrono::milliseconds(std::max(0, delay));
        // `m_order` breaks ties, so replies due at the same moment leave in the order they
        // arrived.
        m_held.push({due, m_order++, uint32_t(remote >> 16), uint16_t(remote & 0xffff),
                     std::vector<uint8_t>(buffer, buffer + size)});
    }
}

void ConditionsGate::sendDue()
{
    const auto now = Clock::now();
    // The queue's top is the earliest due. Each due datagram is popped after its send, whatever
    // the result of sendto.
    while (!m_held.empty() && m_held.top().due <= now) {
        const Held& next = m_held.top();
        const sockaddr_in to = address(next.host, next.port);
        ::sendto(m_outer, next.bytes.data(), next.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        m_held.pop();
    }
}

}
