/*
 * Declares the three banner styles and the table that maps each one to the name used in JSON.
 */
#pragma once
#include "api/enum_names.h"

namespace velmora {

// The look of an announcement banner.
enum class AnnouncementKind { info, warning, success };

template <>
struct EnumNames<AnnouncementKind>
{
    static constexpr std::array<std::pair<AnnouncementKind, const char*>, 3> table{{
        {AnnouncementKind::info, "info"},
        {AnnouncementKind::warning, "warning"},
        {AnnouncementKind::success, "success"},
    }};
};

}
