#pragma once
#include "sharing/interface_snapshot.h"

#include <QString>
#include <optional>

namespace velmora {

// The PowerShell texts of WinNAT sharing. The adapter's name enters only as a
// single-quoted literal; the texts are otherwise fixed.
namespace winNatScripts {

// 192.168.137.1/24 on the adapter after its checks, the NAT "VelmoraShare" on its network,
// forwarding on it and weak-host sending and receiving on the tunnel; prints the adapter's
// settings from before as one JSON line with "Ok" true, or the message of the first failure.
QString setUp(const QString& adapter);
// The NAT removed, the adapter's settings from the snapshot put back (forwarding off and MTU
// 1500 without one), the tunnel's forwarding off, the console's second DNS address and its
// rule removed; prints "ok" when the NAT is gone.
QString tearDown(const std::optional<QString>& adapter, const std::optional<InterfaceSnapshot>& snapshot);
// "down", "needs-enable", "tunnel-down", one JSON line with the NAT sessions' verdict, or
// "failed " + message.
QString checkHealth(const QString& adapter);

}

}
