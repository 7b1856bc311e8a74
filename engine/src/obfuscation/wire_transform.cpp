/*
 * Implements WireTransform. wrap recognises a plain WireGuard message, sends signature and junk
 * datagrams before an initiation, then sends the message behind random padding with a random type
 * value. unwrap undoes the padding and the type in place. Every outgoing datagram is built in the
 * one scratch buffer, so each view handed to send is valid only during that call and is
 * overwritten by the next.
 */
#include "obfuscation/wire_transform.h"

#include <cstring>
#include <ctime>

namespace velmora::engine {

namespace {

// The type field is little-endian: a standard initiation begins 01 00 00 00.
uint32_t readType(const uint8_t* at)
{
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

void writeType(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(value >> (8 * i));
}

// Counter and timestamp tags go out most significant byte first.
void writeBigEndian(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(value >> (8 * (3 - i)));
}

bool inRange(uint32_t value, const HeaderRange& range)
{
    return value >= range.low && value <= range.high;
}

}

WireTransform::WireTransform(ObfuscationSettings settings)
    : m_settings(std::move(settings)), m_scratch(new uint8_t[kMaxDatagram])
{
}

// Handshake messages must match their size exactly, a transport need only reach its 32-byte
// minimum; a type with any nonzero upper byte falls outside 1 to 4 and is refused.
std::optional<WireMessage> WireTransform::plainKind(std::span<const uint8_t> message)
{
    if (message.size() < 4)
        return std::nullopt;
    const uint32_t type = readType(message.data());
    if (type < 1 || type > 4)
        return std::nullopt;
    const size_t size = kWireMessageSizes[type - 1];
    if (type == 4 ? message.size() < size : message.size() != size)
        return std::nullopt;
    return WireMessage(type);
}

bool WireTransform::wrap(std::span<const uint8_t> message, const Send& send)
{
    const auto kind = plainKind(message);
    if (!kind)
        return false;
    const size_t index = size_t(*kind) - 1;
    const size_t padding = m_settings.padding[index];
    // Checked before anything is sent, so a refused message sends no signatures or junk either.
    if (padding + message.size() > kMaxDatagram)
        return false;
    // Signatures and junk go first because they use the same scratch buffer the message is built
    // in next.
    if (*kind == WireMessage::initiation) {
        sendSignatures(send);
        sendJunk(send);
    }
    uint8_t* out = m_scratch.get();
    m_random.fill({out, padding});
    std::memcpy(out + padding, message.data(), message.size());
    const HeaderRange& range = m_settings.headers[index];
    // Example: S1 10 with H1 {100, 200} gives a 158-byte datagram whose bytes 10 to 13 hold a
    // little-endian value from 100 to 200.
    writeType(out + padding, uint32_t(m_random.between(range.low, range.high)));
    send({out, padding + message.size()});
    return true;
}

std::optional<std::span<uint8_t>> WireTransform::unwrap(std::span<uint8_t> datagram) const
{
    // Kinds are tried in order and the first whose size fits and whose type lies in its range
    // wins; the distinct lengths and disjoint ranges fromConfig checks make that choice
    // unambiguous. The type is rewritten to its standard 1 to 4 in the caller's buffer, which is
    // why the method is const yet the datagram is not.
    for (size_t index = 0; index < 4; ++index) {
        const size_t padding = m_settings.padding[index];
        const size_t size = padding + kWireMessageSizes[index];
        const bool fits = index == 3 ? datagram.size() >= size : datagram.size() == size;
        if (!fits || !inRange(readType(datagram.data() + padding), m_settings.headers[index]))
            continue;
        writeType(datagram.data() + padding, uint32_t(index + 1));
        return datagram.subspan(padding);
    }
    return std::nullopt;
}

void WireTransform::sendSignatures(const Send& send)
{
    for (const SignaturePacket& packet : m_settings.signatures) {
        uint8_t* out = m_scratch.get();
        for (const SignatureTag& tag : packet.tags) {
            switch (tag.kind) {
            case SignatureTag::Kind::bytes:
                std::memcpy(out, tag.bytes.data(), tag.bytes.size());
                break;
            case SignatureTag::Kind::random:
                m_random.fill({out, tag.length});
                break;
            case SignatureTag::Kind::counter:
                writeBigEndian(out, m_counter);
                break;
            case SignatureTag::Kind::timestamp:
                // Unix seconds, cut to 32 bits.
                writeBigEndian(out, uint32_t(std::time(nullptr)));
                break;
            }
            out += tag.length;
        }
        // The counter advances once per packet, not per tag: all <c> tags in one packet share a
        // value, and the next packet gets one more.
        ++m_counter;
        send({m_scratch.get(), size_t(out - m_scratch.get())});
    }
}

void WireTransform::sendJunk(const Send& send)
{
    for (int i = 0; i < m_settings.junkCount; ++i) {
        // Each junk datagram's length is drawn uniformly from Jmin to Jmax inclusive; with Jmin 0
        // one can be empty.
        const size_t size = size_t(m_random.between(uint64_t(m_settings.junkMin), uint64_t(m_settings.junkMax)));
        m_random.fill({m_scratch.get(), size});
        send({m_scratch.get(), size});
    }
}

}
