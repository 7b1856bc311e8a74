/*
 * Converts between UTF-16 and UTF-8 with the system's code-page functions, and turns system error
 * codes into UTF-8 text by running the formatted message through toUtf8.
 */
#include "platform/windows/win32_text.h"

#include <windows.h>

namespace velmora::platform::win32 {

std::string toUtf8(std::wstring_view text)
{
    if (text.empty())
        return {};
    // Two passes: this call has no output buffer and only measures the result. A zero here, as on
    // a failed conversion, gives an empty string.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(size_t(size > 0 ? size : 0), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), bytes.data(), size, nullptr, nullptr);
    return bytes;
}

std::wstring fromUtf8(std::string_view text)
{
    if (text.empty())
        return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(size_t(size > 0 ? size : 0), L'\0');
    if (size > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), size);
    return wide;
}

std::string systemErrorText(unsigned long code)
{
    wchar_t* buffer = nullptr;
    // The system allocates the buffer and stores its address through the pointer argument, so it
    // has to be released with LocalFree.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        DWORD(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text;
    if (length > 0 && buffer)
        text = toUtf8(std::wstring_view(buffer, length));
    if (buffer)
        LocalFree(buffer);
    // Trailing spaces are dropped along with CR and LF, so an all-blank message also falls back to
    // the numbered text.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    if (text.empty())
        text = "error " + std::to_string(code);
    return text;
}

}
