#pragma once
#include <cstdint>
#include <string>

namespace velmora::engine {

// The echo exchange of a running tunnel, without an interface: up to `attempts` echo
// requests from the configured address to `target`, each carried to the peer's endpoint,
// within `timeLimitMs` in all. Answers the first round trip in milliseconds, or −1.
int32_t runEngineProbe(const std::string& configText, const std::string& target, uint32_t timeLimitMs, uint32_t attempts);

}
