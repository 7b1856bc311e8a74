#pragma once
#include "api/enum_names.h"

namespace velmora {

// Exit nodes carry the traffic out; entry nodes are relays placed before an exit.
enum class NodeRole { exit, entry };

template <>
struct EnumNames<NodeRole>
{
    static constexpr std::array<std::pair<NodeRole, const char*>, 2> table{{
        {NodeRole::exit, "exit"},
        {NodeRole::entry, "entry"},
    }};
};

}
