#pragma once
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <queue>
#include <random>
#include <string>
#include <vector>

struct pollfd;

namespace velmora::engine {

// A node's network conditions on its wire, for kernels without netem: what the node sends
// back to its clients leaves after the delay (plus or minus the jitter) unless the loss
// drops it; a blocked node passes nothing either way. It sits in front of the node's
// relay: clients reach its public port, and each client gets a loopback socket of its own
// toward the relay, so the relay still tells them apart.
class ConditionsGate
{
public:
    using Clock = std::chrono::steady_clock;
    struct Conditions
    {
        int delayMs = 0;
        int jitterMs = 0;
        double lossPercent = 0;
        bool blocked = false;
    };
    static constexpr size_t kMaxRemotes = 256;
    static constexpr size_t kMaxQueued = 4096;

    // Listens on 0.0.0.0:`publicPort` and hands on to 127.0.0.1:`innerPort`.
    static std::unique_ptr<ConditionsGate> create(uint16_t publicPort, uint16_t innerPort, std::string& error);
    ~ConditionsGate();

    ConditionsGate(const ConditionsGate&) = delete;
    ConditionsGate& operator=(const ConditionsGate&) = delete;

    void set(const Conditions& conditions) { m_conditions = conditions; }

    void addWatched(std::vector<pollfd>& watched) const;
    void serve(const std::vector<pollfd>& watched, size_t first);
    // How long the caller's poll may wait before a held datagram is due; -1 for none.
    int nextDueMs() const;

private:
    struct Held
    {
        Clock::time_point due;
        uint64_t order;
        uint32_t host;
        uint16_t port;
        std::vector<uint8_t> bytes;
        bool operator>(const Held& other) const { return due != other.due ? due > other.due : order > other.order; }
    };

    ConditionsGate(int outer, uint16_t innerPort) : m_outer(outer), m_innerPort(innerPort) {}
    void readOuter();
    void readInner(int fd);
    void sendDue();

    int m_outer;
    uint16_t m_innerPort;
    Conditions m_conditions;
    std::map<uint64_t, int> m_innerByRemote; // (host << 16 | port) → loopback socket
    std::map<int, uint64_t> m_remoteByInner;
    std::priority_queue<Held, std::vector<Held>, std::greater<Held>> m_held;
    uint64_t m_order = 0;
    std::mt19937 m_random{std::random_device{}()};
};

}
