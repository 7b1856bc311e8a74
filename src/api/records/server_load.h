/*
 * Gives each ServerLoad the text it has in JSON.
 */
#pragma once
#include "api/enum_names.h"

namespace velmora {

// How busy a server is.
enum class ServerLoad { free, busy, full };

template <>
struct EnumNames<ServerLoad>
{
    // There are three entries; the size must change along with the enum.
    static constexpr std::array<std::pair<ServerLoad, const char*>, 3> table{{
        {ServerLoad::free, "free"},
        {ServerLoad::busy, "busy"},
        {ServerLoad::full, "full"},
    }};
};

}
