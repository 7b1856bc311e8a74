#pragma once
#include "engine_config.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::engine {

// Requests of wireguard-go's control protocol that set a tunnel up from a configuration.

// The interface's own key; `listenPort` 0 lets wireguard-go take a free port.
std::string interfaceRequest(const EngineConfig& config, uint16_t listenPort);
// The one peer of a client tunnel, reached at `endpoint` ("127.0.0.1:port" of the relay).
// AllowedIPs entries bound to a protocol route as their plain prefix.
std::string peerRequest(const EngineConfig& config, const std::string& endpoint);
// Adds entries to an existing peer only; an unknown peer is not created.
std::string addAllowedRequest(const Key& peer, const std::vector<AllowedEntry>& entries);

// "listen_port=" of a get reply.
std::optional<uint16_t> listenPortOf(std::string_view getReply);

}
