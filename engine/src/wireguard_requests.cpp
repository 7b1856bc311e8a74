/*
 * Builds the text requests of wireguard-go's control protocol from a parsed configuration and
 * reads the listening port back from a get reply; each request opens with "set=1" and ends with
 * the empty line that closes it.
 */
#include "wireguard_requests.h"

#include <charconv>
#include <set>

namespace velmora::engine {

namespace {

std::string allowedLines(const std::vector<AllowedEntry>& entries)
{
    std::set<std::pair<uint32_t, int>> seen;
    std::string text;
    for (const AllowedEntry& entry : entries) {
        if (!seen.insert({entry.prefix.network(), entry.prefix.length}).second)
            continue;
        text += "allowed_ip=" + formatNetwork(entry.prefix) + "\n";
    }
    return text;
}

}

std::string interfaceRequest(const EngineConfig& config, uint16_t listenPort)
{
    // replace_peers=true drops any peer set before, so a peer request sent ahead of this one would
    // be lost.
    return "set=1\nprivate_key=" + keyToHex(config.privateKey) + "\nlisten_port=" + std::to_string(listenPort) +
           "\nreplace_peers=true\n\n";
}

std::string peerRequest(const EngineConfig& config, const std::string& endpoint)
{
    std::string text = "set=1\npublic_key=" + keyToHex(config.peerPublicKey) + "\n";
    if (config.presharedKey)
        text += "preshared_key=" + keyToHex(*config.presharedKey) + "\n";
    text += "endpoint=" + endpoint + "\n";
    text += "persistent_keepalive_interval=" + std::to_string(config.persistentKeepalive) + "\n";
    text += "replace_allowed_ips=true\n" + allowedLines(config.allowed);
    return text + "\n";
}

std::string addAllowedRequest(const Key& peer, const std::vector<AllowedEntry>& entries)
{
    return "set=1\npublic_key=" + keyToHex(peer) + "\nupdate_only=true\n" + allowedLines(entries) + "\n";
}

std::optional<uint16_t> listenPortOf(std::string_view reply)
{
    const std::string_view key = "listen_port=";
    size_t at = reply.find(key);
    // Only the first "listen_port=" is looked at and it must start a line; "listen_port=51820\n"
    // gives 51820, while a value over 65535 or with trailing characters gives none.
    if (at == std::string_view::npos || (at > 0 && reply[at - 1] != '\n'))
        return std::nullopt;
    at += key.size();
    const size_t end = reply.find('\n', at);
    uint16_t port = 0;
    const auto [last, error] = std::from_chars(reply.data() + at, reply.data() + std::min(end, reply.size()), port);
    if (error != std::errc() || last != reply.data() + std::min(end, reply.size()))
        return std::nullopt;
    return port;
}

}
