/*
 * Gives each PingMethod the text it has in JSON.
 */
#pragma once
#include "api/enum_names.h"

namespace velmora {

// How a ping target is probed.
enum class PingMethod { udp, tcp, icmp };

template <>
struct EnumNames<PingMethod>
{
    // There are three entries; the size must change along with the enum.
    static constexpr std::array<std::pair<PingMethod, const char*>, 3> table{{
        {PingMethod::udp, "udp"},
        {PingMethod::tcp, "tcp"},
        {PingMethod::icmp, "icmp"},
    }};
};

}
