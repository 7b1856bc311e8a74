#pragma once
#include "api/enum_names.h"

#include <QString>
#include <optional>

namespace velmora {

// The outcome of one exchange on the control channel: a complete reply, a passing failure
// (the next exchange may work), or a channel that is unusable.
enum class UapiStatus { ok, glitch, dead };

template <>
struct EnumNames<UapiStatus>
{
    static constexpr std::array table{
        std::pair{UapiStatus::ok, "ok"},
        std::pair{UapiStatus::glitch, "glitch"},
        std::pair{UapiStatus::dead, "dead"},
    };
};

struct UapiReply
{
    std::optional<QString> reply;
    UapiStatus status = UapiStatus::dead;
};

}
