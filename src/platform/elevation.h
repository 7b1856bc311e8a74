#pragma once
#include "tunnel/command_runner.h"

#include <QCoroTask>

namespace velmora::platform {

// Whether the program runs with the rights tunnel and network work need (Windows: the
// high mandatory level in `whoami /groups`; Linux: effective user root). Never raises.
QCoro::Task<bool> isElevated(CommandRunner runner);

}
