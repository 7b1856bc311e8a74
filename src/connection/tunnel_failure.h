#pragma once
#include "api/enum_names.h"

namespace velmora {

// Why a connect attempt failed: the lease call got no answer, the backend refused it, or
// something after a granted lease went wrong (cancellation, the engine, no traffic).
enum class TunnelFailure { network, refused, setup };

template <>
struct EnumNames<TunnelFailure>
{
    static constexpr std::array table{
        std::pair{TunnelFailure::network, "network"},
        std::pair{TunnelFailure::refused, "refused"},
        std::pair{TunnelFailure::setup, "setup"},
    };
};

}
