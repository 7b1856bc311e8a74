/*
 * Names the engine's shared library file as built for Linux.
 */
#include "platform/engine_library.h"

namespace velmora::platform {

QString engineLibraryFileName()
{
    return QStringLiteral("libVelmoraEngine.so");
}

}
