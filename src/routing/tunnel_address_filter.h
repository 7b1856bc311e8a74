#pragma once
#include <QString>
#include <QStringList>
#include <optional>

namespace velmora {

// Whether an address learnt from the name system may be routed into the tunnel: a dotted
// IPv4 unicast address outside the private, loopback, link-local, "this network",
// multicast and reserved ranges, and not the tunnel's own endpoint (that would send the
// tunnel's packets into itself). One rule for the connect-time lookup and the live path,
// since a resolver on the local network answers both.
bool isTunnelableAddress(const QString& text, const std::optional<QString>& endpointAddress = std::nullopt);

}
