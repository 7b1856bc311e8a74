#include "platform/package_info.h"

#include <windows.h>

#include <vector>

namespace velmora::platform {

// Reads the fixed file version of the executable's version resource:
// major.minor.patch from the first three parts, the fourth as the build number.
std::optional<PackageInfo> readPackageInfo()
{
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return std::nullopt;
        if (length < path.size())
            break;
        if (path.size() >= 32768)
            return std::nullopt;
        path.resize(path.size() * 2);
    }
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.data(), &ignored);
    if (size == 0)
        return std::nullopt;
    std::vector<unsigned char> data(size);
    if (!GetFileVersionInfoW(path.data(), 0, size, data.data()))
        return std::nullopt;
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedSize = 0;
    if (!VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedSize) || !fixed
        || fixedSize < sizeof(VS_FIXEDFILEINFO) || fixed->dwSignature != 0xFEEF04BD)
        return std::nullopt;
    PackageInfo info;
    info.version = QStringLiteral("%1.%2.%3")
                       .arg(HIWORD(fixed->dwFileVersionMS))
                       .arg(LOWORD(fixed->dwFileVersionMS))
                       .arg(HIWORD(fixed->dwFileVersionLS));
    const unsigned build = LOWORD(fixed->dwFileVersionLS);
    if (build != 0)
        info.build = QString::number(build);
    return info;
}

}
