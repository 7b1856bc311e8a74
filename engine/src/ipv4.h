#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::engine {

// An IPv4 network in host byte order; the address keeps its host bits (an interface
// address is written that way), `network()` masks them.
struct Ipv4Prefix
{
    uint32_t address = 0;
    int length = 32;

    uint32_t mask() const { return length == 0 ? 0 : ~uint32_t(0) << (32 - length); }
    uint32_t network() const { return address & mask(); }
    bool contains(uint32_t other) const { return (other & mask()) == network(); }
};

// Four dotted decimal parts from 0 to 255, nothing else.
std::optional<uint32_t> parseIpv4(std::string_view text);
std::string formatIpv4(uint32_t address);

// "a.b.c.d/n"; without "/n" the prefix is a single host.
std::optional<Ipv4Prefix> parseIpv4Prefix(std::string_view text);
// The network form: "a.b.c.0/24" for 34.1.2.3/24.
std::string formatNetwork(const Ipv4Prefix& prefix);

std::string_view trimmed(std::string_view text);

}
