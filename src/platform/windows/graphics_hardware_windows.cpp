/*
 * Reports whether a hardware graphics adapter is present, using the Win32 helper.
 */
#include "platform/graphics_hardware.h"

#include "platform/windows/win32_graphics_adapters.h"

namespace velmora::platform {

bool hasGraphicsHardware()
{
    return win32::hardwareAdapterPresent();
}

}
