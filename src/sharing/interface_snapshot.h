#pragma once
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

namespace velmora {

// An adapter's IPv4 settings before direct or WinNAT sharing changed them, so they can be
// put back (also after a crash, from the sharing state file).
struct InterfaceSnapshot
{
    std::optional<QString> forwarding; // "Enabled" or "Disabled" as Windows prints it
    std::optional<int> mtu;
    std::optional<QString> dhcp;       // "Enabled" or "Disabled"

    // {"forwarding", "mtu", "dhcp"}; absent values are null.
    QJsonObject toJson() const;
    // None unless the value is an object; a fractional "mtu" is truncated.
    static std::optional<InterfaceSnapshot> fromJson(const QJsonValue& value);

    bool operator==(const InterfaceSnapshot&) const = default;
};

}
