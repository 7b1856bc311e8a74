#pragma once
#include <QString>

namespace velmora::devserver {

// Largest request body accepted on a path: image uploads may carry up to 4 MiB (the image
// itself is limited to 2 MiB further on), every JSON call 64 KiB.
constexpr qint64 kImageBodyLimit = 4 * 1024 * 1024;
constexpr qint64 kJsonBodyLimit = 64 * 1024;

inline qint64 bodyLimitFor(const QString& path)
{
    if (path.startsWith(QLatin1String("/api/app/support/tickets/")) && path.endsWith(QLatin1String("/images")))
        return kImageBodyLimit;
    return kJsonBodyLimit;
}

}
