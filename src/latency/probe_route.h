#pragma once
#include <QString>
#include <optional>

namespace velmora {

// One route of a trial: the exit server, reached directly or through a relay.
struct ProbeRoute
{
    QString node;
    std::optional<QString> relay;

    // How the connection log names the route: the node, or node + " از راه " + relay.
    QString label() const
    {
        return relay ? node + QStringLiteral(" از راه ") + *relay : node;
    }

    bool operator==(const ProbeRoute&) const = default;
};

}
