#pragma once
#include "obfuscation/obfuscation_settings.h"
#include "obfuscation/wire_random.h"

#include <functional>
#include <memory>
#include <optional>
#include <span>

namespace velmora::engine {

// The obfuscation between the local WireGuard implementation and the wire, both ways.
// Holds one fixed scratch buffer: no allocation per datagram.
class WireTransform
{
public:
    using Send = std::function<void(std::span<const uint8_t> datagram)>;

    explicit WireTransform(ObfuscationSettings settings);

    // The datagrams for one message of the local WireGuard, each passed to `send`: before an
    // initiation the signature packets and the junk packets, then the message with its
    // padding and type. Answers false and sends nothing for what is not a WireGuard message.
    bool wrap(std::span<const uint8_t> message, const Send& send);

    // The WireGuard message inside a datagram from the wire, restored in place (a view into
    // `datagram`); none for anything else: signature, junk or unknown datagrams.
    std::optional<std::span<uint8_t>> unwrap(std::span<uint8_t> datagram) const;

    // The kind of a plain WireGuard message, checked by type and size.
    static std::optional<WireMessage> plainKind(std::span<const uint8_t> message);

    const ObfuscationSettings& settings() const { return m_settings; }

private:
    void sendSignatures(const Send& send);
    void sendJunk(const Send& send);

    ObfuscationSettings m_settings;
    WireRandom m_random;
    uint32_t m_counter = 0;
    std::unique_ptr<uint8_t[]> m_scratch; // kMaxDatagram bytes
};

}
