#pragma once
#include "latency/link_check.h"
#include "latency/ping_reading.h"

#include <optional>

namespace velmora {

// Grade of the local link.
enum class LinkVerdict { stable, shaky, unstable, silent, offline };

// Share of lost pings in whole percent; none without a reading or attempts.
std::optional<int> lossPercent(const std::optional<PingReading>& reading);

// offline without a gateway, silent without an answer; otherwise by loss, jitter and median.
LinkVerdict linkVerdict(const LinkCheck& check);

}
