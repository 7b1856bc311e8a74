#pragma once
#include <QString>
#include <optional>

namespace velmora {

// -1, 0 or 1; a side that is not "a.b.c" (1 to 4 digits each, at most 20 characters)
// counts as older than any valid one.
int compareVersions(const QString& a, const QString& b);

// The operating system's version text as the about page shows it: the product name,
// Windows 10 renamed 11 from build 22000, and " (Build n)" when a build is known.
QString windowsVersionText(const QString& osText);

// "…" before the version is read, "نامشخص" when it could not be read, otherwise the
// version in Persian digits with "٫" between its parts and the build in parentheses.
// A version as every screen writes it: Persian digits with "٫" between its parts.
QString persianVersion(const QString& version);

QString versionDisplayText(const std::optional<QString>& version, const std::optional<QString>& build);

}
