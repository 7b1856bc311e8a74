#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace velmora::engine {

// An IPv4 ICMP echo request as read off the tunnel interface (addresses in host order).
struct EchoRequest
{
    uint32_t source = 0;
    uint32_t destination = 0;
    uint16_t identifier = 0;
    uint16_t sequence = 0;
};

uint16_t internetChecksum(std::span<const uint8_t> data);

// A whole, unfragmented IPv4 packet carrying an ICMP echo request with sound checksums;
// anything else is none.
std::optional<EchoRequest> readEchoRequest(std::span<const uint8_t> packet);

// The answer to a packet that `readEchoRequest` accepted: addresses swapped, type 0,
// the same identifier, sequence and data.
std::vector<uint8_t> makeEchoReply(std::span<const uint8_t> request);

// An echo request packet with `dataSize` bytes of data, for the interface-less probe.
std::vector<uint8_t> makeEchoRequest(const EchoRequest& request, size_t dataSize);

}
