/*
 * Pairs echo requests sent out as datagrams with what comes back. wrap prefixes the request with
 * four magic bytes and a 32-bit big-endian token, and remembers the whole datagram. unwrap accepts
 * only a datagram identical to one remembered, builds the reply from the stored request and
 * forgets that entry. Both first drop entries older than kPatience.
 */
#include "echo_relay.h"

#include "icmp_echo.h"

#include <algorithm>
#include <random>

namespace velmora::engine {

namespace {
constexpr uint8_t kMagic[4] = {'V', 'M', 'E', 'C'};
}

// Tokens start at a random value, then count up by one, wrapping at 2^32.
EchoRelay::EchoRelay()
    : m_nextToken(std::random_device{}())
{
}

std::vector<uint8_t> EchoRelay::wrap(std::span<const uint8_t> request, Clock::time_point now)
{
    forgetOld(now);
    // At kMaxWaiting entries, the one with the lowest token is removed to make room.
    if (m_waiting.size() >= kMaxWaiting)
        m_waiting.erase(m_waiting.begin());
    const uint32_t token = m_nextToken++;
    std::vector<uint8_t> datagram(std::begin(kMagic), std::end(kMagic));
    for (int shift = 24; shift >= 0; shift -= 8)
        datagram.push_back(uint8_t(token >> shift));
    datagram.insert(datagram.end(), request.begin(), request.end());
    m_waiting[token] = {datagram, std::vector<uint8_t>(request.begin(), request.end()), now};
    return datagram;
}

std::optional<EchoRelay::Returned> EchoRelay::unwrap(std::span<const uint8_t> datagram, Clock::time_point now)
{
    forgetOld(now);
    if (datagram.size() < 8 || !std::equal(std::begin(kMagic), std::end(kMagic), datagram.begin()))
        return std::nullopt;
    const uint32_t token = uint32_t(datagram[4]) << 24 | uint32_t(datagram[5]) << 16 | uint32_t(datagram[6]) << 8 | datagram[7];
    const auto found = m_waiting.find(token);
    if (found == m_waiting.end() || !std::ranges::equal(found->second.datagram, datagram))
        return std::nullopt;
    Returned returned{makeEchoReply(found->second.request), now - found->second.sent};
    m_waiting.erase(found);
    return returned;
}

void EchoRelay::forgetOld(Clock::time_point now)
{
    std::erase_if(m_waiting, [&](const auto& item) { return now - item.second.sent > kPatience; });
}

}
