/*
 * Lists the three states an account can be in and gives each, through the EnumNames table, the
 * text name it is paired with.
 */
#pragma once
#include "api/enum_names.h"

namespace velmora {

// State of an account.
enum class UserStatus { active, suspended, deleted };

template <>
struct EnumNames<UserStatus>
{
    static constexpr std::array<std::pair<UserStatus, const char*>, 3> table{{
        {UserStatus::active, "active"},
        {UserStatus::suspended, "suspended"},
        {UserStatus::deleted, "deleted"},
    }};
};

}
