/*
 * Reads the running executable's path and a file's fixed version numbers through Win32 calls that
 * fill buffers sized by the caller.
 */
#include "platform/windows/win32_version_resource.h"

#include <windows.h>

#include <vector>

namespace velmora::platform::win32 {

std::wstring executablePath()
{
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length == 0)
            return {};
        // A length equal to the buffer size means the path may have been cut. The buffer then
        // doubles from MAX_PATH (260, 520, …). The last try is 33280 characters, and a path cut
        // even there gives empty.
        if (length < path.size())
            return std::wstring(path.data(), length);
        if (path.size() >= 32768)
            return {};
        path.resize(path.size() * 2);
    }
}

std::optional<FileVersion> readFileVersion(const std::wstring& path)
{
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0)
        return std::nullopt;
    std::vector<unsigned char> data(size);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, data.data()))
        return std::nullopt;
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedSize = 0;
    // The root query yields the fixed block. A block that is too short or has the wrong signature
    // field counts as having no version.
    if (!VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedSize) || !fixed
        || fixedSize < sizeof(VS_FIXEDFILEINFO) || fixed->dwSignature != 0xFEEF04BD)
        return std::nullopt;
    // Each 32-bit field holds two 16-bit parts. For example, dwFileVersionMS 0x00020005 gives
    // major 2 and minor 5.
    return FileVersion{HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
                       HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS)};
}

}
