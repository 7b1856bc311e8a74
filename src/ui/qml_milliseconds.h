#pragma once
#include <QVariant>
#include <cmath>
#include <optional>

namespace velmora {

// A latency as QML hands it over: a number, or null/undefined (or anything else) for none.
inline std::optional<int> millisecondsFromVariant(const QVariant& value)
{
    if (value.isNull())
        return std::nullopt;
    bool ok = false;
    const double ms = value.toDouble(&ok);
    if (!ok || !std::isfinite(ms))
        return std::nullopt;
    return int(std::lround(ms));
}

inline QVariant millisecondsToVariant(std::optional<int> ms)
{
    return ms ? QVariant(*ms) : QVariant();
}

}
