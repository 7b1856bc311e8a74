#include "platform/package_info.h"

#include "platform/windows/win32_version_resource.h"

namespace velmora::platform {

// major.minor.patch from the first three parts of the executable's file version, the
// fourth as the build number.
std::optional<PackageInfo> readPackageInfo()
{
    const std::wstring path = win32::executablePath();
    if (path.empty())
        return std::nullopt;
    const auto version = win32::readFileVersion(path);
    if (!version)
        return std::nullopt;
    PackageInfo info;
    info.version = QStringLiteral("%1.%2.%3").arg(version->major).arg(version->minor).arg(version->patch);
    if (version->build != 0)
        info.build = QString::number(version->build);
    return info;
}

}
