#pragma once
#include "api/enum_names.h"

#include <QString>
#include <optional>

namespace velmora {

enum class ConsoleKind { playStation, xbox, nintendo, other };

template <>
struct EnumNames<ConsoleKind>
{
    static constexpr std::array table{
        std::pair{ConsoleKind::playStation, "playStation"},
        std::pair{ConsoleKind::xbox, "xbox"},
        std::pair{ConsoleKind::nintendo, "nintendo"},
        std::pair{ConsoleKind::other, "other"},
    };
};

// The maker of a hardware address, from its first three bytes; `other` for anything else.
ConsoleKind consoleKindOfMac(const QString& mac);
// "PlayStation", "Xbox", "Nintendo Switch", none for `other`.
std::optional<QString> consoleKindLabel(ConsoleKind kind);

// One neighbour on the sharing network.
struct DetectedConsole
{
    QString address; // dotted IPv4
    QString mac;     // lower case, dash-separated

    ConsoleKind kind() const { return consoleKindOfMac(mac); }
    // The kind's label, or "کنسول".
    QString label() const;

    bool operator==(const DetectedConsole&) const = default;
};

}
