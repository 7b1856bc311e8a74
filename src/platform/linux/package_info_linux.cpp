#include "platform/package_info.h"

namespace velmora::platform {

// Linux builds carry no version resource; the version is compiled in.
std::optional<PackageInfo> readPackageInfo()
{
    PackageInfo info;
    info.version = QStringLiteral(VELMORA_VERSION);
    info.build = QStringLiteral(VELMORA_BUILD);
    if (info.version.isEmpty())
        return std::nullopt;
    return info;
}

}
