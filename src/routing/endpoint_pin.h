#pragma once
#include <QString>

namespace velmora {

// The host route that keeps the tunnel's own packets to its server off the tunnel.
struct EndpointPin
{
    QString address; // dotted IPv4, no port
    int interfaceIndex = 0;
    QString interfaceAlias;
    QString nextHop;
    bool hardware = false;

    bool operator==(const EndpointPin&) const = default;
};

}
