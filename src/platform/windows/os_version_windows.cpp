/*
 * Gives the Windows version text from the Win32 helper and a fixed Persian label.
 */
#include "platform/os_version.h"

#include "platform/windows/win32_os_version.h"

namespace velmora::platform {

QString osLabel()
{
    return QStringLiteral("ویندوز");
}

QString osVersionText()
{
    return QString::fromStdString(win32::windowsVersionText());
}

}
