#include "platform/os_version.h"

#include <windows.h>

namespace velmora::platform {

namespace {
QString readString(HKEY key, const wchar_t* name)
{
    wchar_t buffer[256] = {};
    DWORD size = sizeof(buffer) - sizeof(wchar_t);
    if (RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<LPBYTE>(buffer), &size) != ERROR_SUCCESS)
        return {};
    return QString::fromWCharArray(buffer);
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

QString osLabel()
{
    return QStringLiteral("ویندوز");
}

QString osVersionText()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", 0, KEY_READ, &key)
        != ERROR_SUCCESS)
        return {};
    const QString product = readString(key, L"ProductName");
    const DWORD major = readNumber(key, L"CurrentMajorVersionNumber");
    const DWORD minor = readNumber(key, L"CurrentMinorVersionNumber");
    const QString build = readString(key, L"CurrentBuildNumber");
    RegCloseKey(key);
    return QStringLiteral("\"%1\" %2.%3 (Build %4)").arg(product).arg(major).arg(minor).arg(build);
}

}
