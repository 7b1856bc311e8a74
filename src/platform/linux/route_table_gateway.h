#pragma once
#include "latency/gateway_info.h"

#include <QString>
#include <optional>

namespace velmora::platform {

// The default route of the kernel's IPv4 table (a /proc/net/route file): destination and
// mask 0.0.0.0, up, with a non-zero gateway; the lowest metric wins, the first listed on a
// tie. The interface is the adapter name; its kind comes from `netClassDir`/<interface>:
// a "wireless" entry is Wi-Fi (media 802.11), a "device" link a physical card (media 802.3).
std::optional<GatewayInfo> readRouteTableGateway(const QString& routeFile = QStringLiteral("/proc/net/route"),
                                                 const QString& netClassDir = QStringLiteral("/sys/class/net"));

}
