#pragma once
#include <cstdint>
#include <string>

namespace velmora::engine {

// The described tunnel brought up where the computer's interfaces and routes never see it
// (velmora-engine --probe beside this library, in a network namespace of its own), and up to
// `attempts` echo requests to `target` through it within `timeLimitMs`. Answers the first
// round trip in milliseconds, or −1. A bad file or target answers −1 at once; the helper is
// stopped at the limit (plus the time to bring the tunnel up) and dies with its caller.
int32_t runEngineProbe(const std::string& configText, const std::string& target, uint32_t timeLimitMs, uint32_t attempts);

}
