#pragma once
#include "latency/link_kind.h"

#include <QString>

namespace velmora {

// The machine's way to the internet: the next hop of the chosen IPv4 default route and
// the adapter it leaves through.
struct GatewayInfo
{
    QString gateway; // dotted IPv4
    QString adapterName;
    LinkKind kind = LinkKind::other;

    bool operator==(const GatewayInfo&) const = default;
};

}
