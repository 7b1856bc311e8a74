#pragma once
#include "api/enum_names.h"

namespace velmora {

// Which traffic of a game is captured.
enum class GameCapture { off, udp, all };

template <>
struct EnumNames<GameCapture>
{
    static constexpr std::array<std::pair<GameCapture, const char*>, 3> table{{
        {GameCapture::off, "off"},
        {GameCapture::udp, "udp"},
        {GameCapture::all, "all"},
    }};
};

}
