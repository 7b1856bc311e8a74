#pragma once
#include <QStringList>
#include <optional>

namespace velmora {

// The IPv4 addresses of every network interface, loopback included; none when the
// system's listing fails.
std::optional<QStringList> localIpv4Addresses();

// The names of the interfaces other than loopback (Windows: their aliases), as the sharing
// methods name adapters; none when the system's listing fails.
std::optional<QStringList> ordinaryInterfaceNames();

}
