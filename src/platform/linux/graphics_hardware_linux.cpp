/*
 * Gathers the real inputs, which are the names under /dev/dri, whether /dev/nvidiactl exists and
 * the two Mesa variables, and passes them to graphicsDevicesPresent.
 */
#include "platform/graphics_hardware.h"

#include "platform/linux/graphics_devices.h"

#include <QDir>
#include <QFileInfo>

namespace velmora::platform {

bool hasGraphicsHardware()
{
    const QStringList dri = QDir(QStringLiteral("/dev/dri")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    return graphicsDevicesPresent(dri, QFileInfo::exists(QStringLiteral("/dev/nvidiactl")),
                                  qEnvironmentVariable("LIBGL_ALWAYS_SOFTWARE"), qEnvironmentVariable("GALLIUM_DRIVER"));
}

}
