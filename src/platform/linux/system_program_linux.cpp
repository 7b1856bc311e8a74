/*
 * Returns a system program's name unchanged, with no folder put in front.
 */
#include "platform/system_program.h"

namespace velmora::platform {

QString systemProgramPath(const QString& name)
{
    return name;
}

}
