#pragma once
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace velmora::engine {

// Carries echo requests to the peer's endpoint, one datagram each, and turns what the
// endpoint sends back into echo replies. The endpoint returns a datagram unchanged; a
// datagram is taken back only when it matches one still waiting, byte for byte.
class EchoRelay
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr size_t kMaxWaiting = 1024;
    static constexpr std::chrono::seconds kPatience{10};

    struct Returned
    {
        std::vector<uint8_t> reply; // the echo reply packet for the interface
        Clock::duration roundTrip{};
    };

    EchoRelay();

    // The datagram for a packet that `readEchoRequest` accepted.
    std::vector<uint8_t> wrap(std::span<const uint8_t> request, Clock::time_point now);
    std::optional<Returned> unwrap(std::span<const uint8_t> datagram, Clock::time_point now);

    size_t waiting() const { return m_waiting.size(); }

private:
    struct Waiting
    {
        std::vector<uint8_t> datagram;
        std::vector<uint8_t> request;
        Clock::time_point sent;
    };

    void forgetOld(Clock::time_point now);

    std::map<uint32_t, Waiting> m_waiting;
    uint32_t m_nextToken;
};

}
