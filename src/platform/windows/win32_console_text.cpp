/*
 * Converts console program output from its code page to UTF-8 by way of UTF-16.
 */
#include "platform/windows/win32_console_text.h"

#include "platform/windows/win32_text.h"

#include <windows.h>

namespace velmora::platform::win32 {

unsigned consoleCodePage()
{
    const UINT page = GetConsoleOutputCP();
    // GetConsoleOutputCP gives 0 when the process has no console, and the OEM code page is used
    // then.
    return page != 0 ? page : GetOEMCP();
}

std::string consoleOutputToUtf8(std::string_view bytes)
{
    return codePageToUtf8(bytes, consoleCodePage());
}

std::string codePageToUtf8(std::string_view bytes, unsigned page)
{
    if (bytes.empty())
        return {};
    const int size = MultiByteToWideChar(page, 0, bytes.data(), int(bytes.size()), nullptr, 0);
    // A size of 0 means the conversion failed, such as for a code page the system lacks; the bytes
    // then go back unchanged.
    if (size <= 0)
        return std::string(bytes);
    std::wstring wide(size_t(size), L'\0');
    MultiByteToWideChar(page, 0, bytes.data(), int(bytes.size()), wide.data(), size);
    return toUtf8(wide);
}

}
