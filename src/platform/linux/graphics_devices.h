#pragma once

#include <QString>
#include <QStringList>

namespace velmora::platform {

// Whether Mesa and the other drivers can reach a graphics processor: a DRM device in
// /dev/dri (`driEntries`, the names there) or NVIDIA's control device, and software
// rendering not forced through LIBGL_ALWAYS_SOFTWARE or GALLIUM_DRIVER.
bool graphicsDevicesPresent(const QStringList& driEntries, bool nvidiaControl, const QString& alwaysSoftware,
                            const QString& galliumDriver);

}
