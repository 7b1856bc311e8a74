#pragma once
#include <QString>
#include <optional>

namespace velmora::platform {

// The running program's version and build number as its package records them.
struct PackageInfo
{
    QString version;
    QString build; // empty when the package has none
};

// None when the package information cannot be read.
std::optional<PackageInfo> readPackageInfo();

}
