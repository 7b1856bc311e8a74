#pragma once
#include "sharing/interface_snapshot.h"

#include <QString>
#include <optional>

namespace velmora {

// The PowerShell texts of direct routed sharing. Adapter names, the console's address and
// the program path enter only as single-quoted literals; the texts are otherwise fixed.
namespace directScripts {

// 10.66.0.1/16 on the adapter after its checks, forwarding on it and on the tunnel, MTU 1384,
// the console's DNS and ping rules; prints the adapter's settings from before as one JSON
// line with "Ok" true, or the message of the first failure.
QString setUp(const QString& adapter, const QString& program, const QString& console);
// 10.66.0.1 off every interface, the settings from the snapshot (forwarding off and MTU 1500
// without one) back on each of them and on the named adapter, forwarding off on the tunnel,
// the rules removed; prints "ok" when no interface holds 10.66.0.1 any more.
QString tearDown(const std::optional<QString>& adapter, const std::optional<InterfaceSnapshot>& snapshot);
// "down", "needs-enable", "ok" (after turning forwarding on again) or "failed " + message.
QString checkHealth(const QString& adapter);

}

}
