/*
 * Counts as elevated when the effective user id is zero; the command runner is unused.
 */
#include "platform/elevation.h"

#include <unistd.h>

namespace velmora::platform {

QCoro::Task<bool> isElevated(CommandRunner)
{
    co_return ::geteuid() == 0;
}

}
