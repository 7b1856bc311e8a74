#include "platform/linux/graphics_devices.h"

namespace velmora::platform {

bool graphicsDevicesPresent(const QStringList& driEntries, bool nvidiaControl, const QString& alwaysSoftware,
                            const QString& galliumDriver)
{
    // Mesa reads any value but an empty one or "0" as true.
    if (!alwaysSoftware.isEmpty() && alwaysSoftware != QLatin1String("0"))
        return false;
    const QString gallium = galliumDriver.toLower();
    if (gallium == QLatin1String("llvmpipe") || gallium == QLatin1String("softpipe") || gallium == QLatin1String("swr"))
        return false;
    for (const QString& entry : driEntries) {
        if (entry.startsWith(QLatin1String("renderD")) || entry.startsWith(QLatin1String("card")))
            return true;
    }
    return nvidiaControl;
}

}
