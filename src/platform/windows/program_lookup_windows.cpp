#include "platform/program_lookup.h"

namespace velmora::platform {

// The system's own search (the program's folder, System32, App Paths) finds more than a
// look in PATH would, and a failed start here leaves nothing behind: the launcher tries.
std::optional<QString> programStartRefusal(const QString&)
{
    return std::nullopt;
}

}
