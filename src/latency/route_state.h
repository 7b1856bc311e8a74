#pragma once
#include "api/enum_names.h"

namespace velmora {

// Where one route stands in a trial; a route never tried is untested.
enum class RouteState { untested, testing, open, blocked };

template <>
struct EnumNames<RouteState>
{
    static constexpr std::array<std::pair<RouteState, const char*>, 4> table{{
        {RouteState::untested, "untested"},
        {RouteState::testing, "testing"},
        {RouteState::open, "open"},
        {RouteState::blocked, "blocked"},
    }};
};

}
