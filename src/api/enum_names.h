#pragma once
#include <QString>
#include <array>
#include <optional>
#include <utility>

namespace velmora {

// Each enumeration declares one table of its JSON names by specialising EnumNames:
//   template <> struct EnumNames<GameCapture> { static constexpr std::array table{...}; };
// The names are also what logs show.
template <typename E>
struct EnumNames;

template <typename E>
QString enumName(E value)
{
    for (const auto& [entry, name] : EnumNames<E>::table) {
        if (entry == value)
            return QString::fromLatin1(name);
    }
    return {};
}

// The value whose name equals the text exactly, or none.
template <typename E>
std::optional<E> enumFromName(const QString& text)
{
    for (const auto& [entry, name] : EnumNames<E>::table) {
        if (text == QLatin1String(name))
            return entry;
    }
    return std::nullopt;
}

template <typename E>
E enumFromName(const QString& text, E fallback)
{
    return enumFromName<E>(text).value_or(fallback);
}

}
