/*
 * Builds a one-line Windows version text from the CurrentVersion registry key, reading strings and
 * numbers with helpers that yield an empty string or 0 for any value that is missing or cannot be
 * read.
 */
#include "platform/windows/win32_os_version.h"

#include "platform/windows/win32_text.h"

#include <windows.h>

namespace velmora::platform::win32 {

namespace {

std::wstring readString(HKEY key, const wchar_t* name)
{
    wchar_t buffer[256] = {};
    // One wide character is held back so the buffer stays terminated even when the stored string
    // lacks its terminator; a longer value fails the query and reads as empty.
    DWORD size = sizeof(buffer) - sizeof(wchar_t);
    if (RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<LPBYTE>(buffer), &size) != ERROR_SUCCESS)
        return {};
    return buffer;
}

DWORD readNumber(HKEY key, const wchar_t* name)
{
    DWORD value = 0;
    DWORD size = sizeof(value);
    if (RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<LPBYTE>(&value), &size) != ERROR_SUCCESS)
        return 0;
    return value;
}

}

std::string windowsVersionText()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", 0, KEY_READ, &key)
        != ERROR_SUCCESS)
        return {};
    const std::string product = toUtf8(readString(key, L"ProductName"));
    const DWORD major = readNumber(key, L"CurrentMajorVersionNumber");
    const DWORD minor = readNumber(key, L"CurrentMinorVersionNumber");
    const std::string build = toUtf8(readString(key, L"CurrentBuildNumber"));
    RegCloseKey(key);
    // A missing value still keeps its slot, e.g. with no major and minor numbers the text shows
    // "0.0".
    return "\"" + product + "\" " + std::to_string(major) + "." + std::to_string(minor) + " (Build " + build + ")";
}

}
