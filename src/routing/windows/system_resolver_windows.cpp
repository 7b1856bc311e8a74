/*
 * On Windows, the system resolver is always the netsh one; places are ignored.
 */
#include "routing/system_resolver.h"

namespace velmora {

std::shared_ptr<SystemResolver> SystemResolver::forSystem(CommandRunner runner, Places)
{
    return std::make_shared<NetshSystemResolver>(std::move(runner));
}

}
