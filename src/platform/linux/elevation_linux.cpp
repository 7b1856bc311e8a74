#include "platform/elevation.h"

#include <unistd.h>

namespace velmora::platform {

QCoro::Task<bool> isElevated()
{
    co_return ::geteuid() == 0;
}

}
