/*
 * Gives the folder for service run-time files, overridable through the environment.
 */
#include "platform/linux/run_folder.h"

#include <QDir>

namespace velmora::platform {

QString runFolder()
{
    const QString overridden = qEnvironmentVariable("VELMORA_RUN_DIR");
    // An empty override is ignored; otherwise the override is normalized.
    return overridden.isEmpty() ? QStringLiteral("/var/run") : QDir::cleanPath(overridden);
}

}
