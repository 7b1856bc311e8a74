/*
 * Gives each TicketStatus the text it has in JSON.
 */
#pragma once
#include "api/enum_names.h"

namespace velmora {

// State of a support conversation.
enum class TicketStatus { waiting, answered, closed };

template <>
struct EnumNames<TicketStatus>
{
    // There are three entries; the size must change in the same step as the enum.
    static constexpr std::array<std::pair<TicketStatus, const char*>, 3> table{{
        {TicketStatus::waiting, "waiting"},
        {TicketStatus::answered, "answered"},
        {TicketStatus::closed, "closed"},
    }};
};

}
