/*
 * Names the three support grades and maps each one to its lowercase name in JSON.
 */
#pragma once
#include "api/enum_names.h"

namespace velmora {

// How well a game's routes are supported.
enum class GameQuality { great, fair, poor };

template <>
struct EnumNames<GameQuality>
{
    static constexpr std::array<std::pair<GameQuality, const char*>, 3> table{{
        {GameQuality::great, "great"},
        {GameQuality::fair, "fair"},
        {GameQuality::poor, "poor"},
    }};
};

}
