/*
 * Reads and builds IPv4 ICMP echo packets byte by byte in network order, and hands fields back in
 * host order. readEchoRequest checks an incoming packet in full. makeEchoReply must only be given
 * a packet that readEchoRequest accepted. Both built packets get a fresh 20-byte header from
 * fillIpHeader.
 */
#include "icmp_echo.h"

#include <algorithm>

namespace velmora::engine {

namespace {
constexpr uint8_t kProtocolIcmp = 1;
constexpr uint8_t kEchoRequest = 8;
constexpr uint8_t kEchoReply = 0;

uint16_t read16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
uint32_t read32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
void write16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v >> 8); p[1] = uint8_t(v); }
void write32(uint8_t* p, uint32_t v) { write16(p, uint16_t(v >> 16)); write16(p + 2, uint16_t(v)); }

void fillIpHeader(uint8_t* header, size_t totalLength, uint32_t source, uint32_t destination)
{
    // Zeroing first leaves identification, flags and the checksum field at 0, so the checksum
    // computed last covers a zero checksum field.
    std::fill(header, header + 20, 0);
    header[0] = 0x45; // version 4, five words
    write16(header + 2, uint16_t(totalLength));
    header[8] = 64; // time to live
    header[9] = kProtocolIcmp;
    write32(header + 12, source);
    write32(header + 16, destination);
    write16(header + 10, internetChecksum({header, 20}));
}
}

uint16_t internetChecksum(std::span<const uint8_t> data)
{
    uint32_t sum = 0;
    size_t i = 0;
    // Adds big-endian 16-bit words; an odd last byte is taken as the high byte of a word padded
    // with zero.
    for (; i + 1 < data.size(); i += 2)
        sum += read16(&data[i]);
    if (i < data.size())
        sum += uint32_t(data[i]) << 8;
    // Carries fold back in: 0x1fffe becomes 0xfffe + 1 = 0xffff, whose complement is 0, the result
    // for any region that already holds its correct checksum.
    while (sum >> 16)
        sum = (sum & 0xffff) + (sum >> 16);
    return uint16_t(~sum);
}

std::optional<EchoRequest> readEchoRequest(std::span<const uint8_t> packet)
{
    if (packet.size() < 20 || (packet[0] >> 4) != 4)
        return std::nullopt;
    const size_t headerLength = size_t(packet[0] & 0x0f) * 4;
    const size_t totalLength = read16(&packet[2]);
    // The total length must leave room for the 8-byte ICMP header and fit in what was read; bytes
    // beyond it are ignored.
    if (headerLength < 20 || totalLength < headerLength + 8 || totalLength > packet.size())
        return std::nullopt;
    const uint16_t fragment = read16(&packet[6]);
    if ((fragment & 0x2000) != 0 || (fragment & 0x1fff) != 0) // more fragments, or an offset
        return std::nullopt;
    if (packet[9] != kProtocolIcmp || internetChecksum(packet.first(headerLength)) != 0)
        return std::nullopt;
    const auto icmp = packet.subspan(headerLength, totalLength - headerLength);
    if (icmp[0] != kEchoRequest || icmp[1] != 0 || internetChecksum(icmp) != 0)
        return std::nullopt;
    return EchoRequest{read32(&packet[12]), read32(&packet[16]), read16(&icmp[4]), read16(&icmp[6])};
}

std::vector<uint8_t> makeEchoReply(std::span<const uint8_t> request)
{
    // IP options are dropped: a request with a 24-byte header and a total length of 84 gives a
    // reply of 20 + 60 = 80 bytes.
    const size_t headerLength = size_t(request[0] & 0x0f) * 4;
    const size_t totalLength = read16(&request[2]);
    const auto icmp = request.subspan(headerLength, totalLength - headerLength);
    std::vector<uint8_t> reply(20 + icmp.size());
    fillIpHeader(reply.data(), reply.size(), read32(&request[16]), read32(&request[12]));
    std::copy(icmp.begin(), icmp.end(), reply.begin() + 20);
    reply[20] = kEchoReply;
    write16(&reply[22], 0);
    write16(&reply[22], internetChecksum({reply.data() + 20, icmp.size()}));
    return reply;
}

std::vector<uint8_t> makeEchoRequest(const EchoRequest& request, size_t dataSize)
{
    std::vector<uint8_t> packet(28 + dataSize);
    fillIpHeader(packet.data(), packet.size(), request.source, request.destination);
    uint8_t* icmp = packet.data() + 20;
    icmp[0] = kEchoRequest;
    write16(icmp + 4, request.identifier);
    write16(icmp + 6, request.sequence);
    // Data bytes count up from 0 and wrap at 256; the vector starts zeroed, so the code byte and
    // the checksum field are 0 while the sum is taken.
    for (size_t i = 0; i < dataSize; ++i)
        icmp[8 + i] = uint8_t(i);
    write16(icmp + 2, internetChecksum({icmp, 8 + dataSize}));
    return packet;
}

}
