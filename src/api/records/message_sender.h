/*
 * Gives each MessageSender the text it has in JSON.
 */
#pragma once
#include "api/enum_names.h"

namespace velmora {

// Who wrote a support message.
enum class MessageSender { user, admin };

template <>
struct EnumNames<MessageSender>
{
    // The size of 2 must change whenever an enumerator and its entry are added.
    static constexpr std::array<std::pair<MessageSender, const char*>, 2> table{{
        {MessageSender::user, "user"},
        {MessageSender::admin, "admin"},
    }};
};

}
