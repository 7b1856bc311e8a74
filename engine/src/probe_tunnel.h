#pragma once
#include <cstdint>
#include <string>

namespace velmora::engine {

// The probe's own work, in a process of its own (velmora-engine --probe): moves into a fresh
// network namespace, brings the described tunnel up there (wireguard-go on an interface
// only this namespace has, the obfuscating relay's outer socket left in the caller's
// namespace), waits for the handshake, then sends up to `attempts` echo requests to `target`
// through it. Everything counts against `timeLimitMs`. Answers the first round trip in
// milliseconds, or −1. Needs the rights the tunnel's service needs.
int32_t probeThroughPrivateTunnel(const std::string& configText, const std::string& target, uint32_t timeLimitMs,
                                  uint32_t attempts);

}
