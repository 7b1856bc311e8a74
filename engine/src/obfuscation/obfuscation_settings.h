#pragma once
#include "engine_config.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::engine {

// The four WireGuard messages, by their type field (the first four bytes, little-endian).
enum class WireMessage : uint8_t { initiation = 1, response = 2, cookie = 3, transport = 4 };

// Size of each message in the order above; the transport size is the smallest one.
inline constexpr std::array<size_t, 4> kWireMessageSizes = {148, 92, 64, 32};

// The largest UDP payload over IPv4: nothing the layer sends may be bigger.
inline constexpr size_t kMaxDatagram = 65507;

// One element of a signature packet description: "<b 0xHEX>" fixed bytes, "<r N>" N random
// bytes, "<c>" a 32-bit counter and "<t>" a 32-bit Unix time, both in network byte order.
struct SignatureTag
{
    enum class Kind : uint8_t { bytes, random, counter, timestamp };
    Kind kind = Kind::bytes;
    std::vector<uint8_t> bytes; // for `bytes`
    size_t length = 0;          // bytes this tag puts on the wire

    bool operator==(const SignatureTag&) const = default;
};

struct SignaturePacket
{
    std::vector<SignatureTag> tags;

    size_t size() const;
    bool operator==(const SignaturePacket&) const = default;
};

// Reads one I line's value. An empty text is a packet without tags, which is never sent.
// On a malformed text answers none and sets `error` to what is wrong (without a line).
std::optional<SignaturePacket> parseSignaturePacket(std::string_view text, std::string& error);

// What the transform applies on the wire, checked so that the receiving side can always tell
// the message kinds apart.
struct ObfuscationSettings
{
    static constexpr int kMaxJunkCount = 128;

    int junkCount = 0, junkMin = 0, junkMax = 0;  // Jc, Jmin, Jmax
    std::array<size_t, 4> padding{};              // S1 … S4, by message kind
    std::array<HeaderRange, 4> headers{{{1, 1}, {2, 2}, {3, 3}, {4, 4}}}; // H1 … H4
    std::vector<SignaturePacket> signatures;      // the I lines with tags, in order

    // Plain WireGuard on the wire, byte for byte.
    bool neutral() const;

    // Takes the values of a file `parseEngineConfig` read and refuses what cannot be applied
    // unambiguously; `error` then names the line ("line 14: ...").
    static std::optional<ObfuscationSettings> fromConfig(const EngineConfig& config, std::string& error);
};

}
