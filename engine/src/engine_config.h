#pragma once
#include "ipv4.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::engine {

using Key = std::array<uint8_t, 32>;

struct HeaderRange
{
    uint32_t low = 0;
    uint32_t high = 0;
};

// One AllowedIPs entry; `protocol` is "", "udp" or "tcp".
struct AllowedEntry
{
    std::string protocol;
    Ipv4Prefix prefix;

    std::string text() const; // "udp:5.6.7.0/24", "34.1.2.0/24"
    bool operator==(const AllowedEntry& other) const;
};

// The whole AmneziaWG configuration of one tunnel with one peer.
struct EngineConfig
{
    // [Interface]
    Key privateKey{};
    Ipv4Prefix address;
    std::vector<std::string> dns;
    int mtu = 1420;
    std::optional<int> listenPort;
    int jc = 0, jmin = 0, jmax = 0;
    int s1 = 0, s2 = 0, s3 = 0, s4 = 0;
    std::array<HeaderRange, 4> headers{{{1, 1}, {2, 2}, {3, 3}, {4, 4}}}; // plain WireGuard when absent
    std::array<std::string, 5> specialJunk; // I1 … I5 as written
    std::map<std::string, int> lines;       // [Interface] setting (lower-case key) → its line

    // [Peer]
    Key peerPublicKey{};
    std::optional<Key> presharedKey;
    std::string endpointHost;
    uint16_t endpointPort = 0;
    std::vector<AllowedEntry> allowed;
    int persistentKeepalive = 0;
};

// Reads the whole file. On a malformed file answers none and sets `error` to a line
// that names the line number and what is wrong with it.
std::optional<EngineConfig> parseEngineConfig(std::string_view text, std::string& error);
// A server node's file: [Interface] only, with a ListenPort above 0.
std::optional<EngineConfig> parseNodeConfig(std::string_view text, std::string& error);

std::optional<Key> decodeKey(std::string_view base64);
std::string keyToHex(const Key& key);
std::optional<Key> keyFromHex(std::string_view hex);

std::optional<AllowedEntry> parseAllowedEntry(std::string_view text);

}
