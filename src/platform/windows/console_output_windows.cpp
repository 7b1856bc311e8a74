/*
 * Turns raw console program output into a QString; the Win32 helper first converts it to UTF-8.
 */
#include "platform/console_output.h"

#include "platform/windows/win32_console_text.h"

#include <string_view>

namespace velmora::platform {

QString decodeConsoleOutput(const QByteArray& bytes)
{
    return QString::fromStdString(win32::consoleOutputToUtf8(std::string_view(bytes.constData(), size_t(bytes.size()))));
}

}
