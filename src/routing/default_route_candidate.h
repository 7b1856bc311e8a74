#pragma once
#include "tunnel/command_result.h"

#include <QList>
#include <QString>
#include <optional>

namespace velmora {

// One IPv4 default route of the machine, as the route listing script reports it.
struct DefaultRouteCandidate
{
    int ifIndex = 0;
    QString nextHop;
    int metric = 0; // route metric plus the interface's IPv4 metric
    QString alias;
    bool hardware = false;
    bool up = false;

    // Reads the listing script's compact JSON: one object or an array of them. A failed
    // run, empty output or text that is not JSON gives no candidates.
    static QList<DefaultRouteCandidate> listFromOutput(const CommandResult& result);
    // The connected route with the lowest metric, preferring hardware adapters; listing
    // order breaks ties.
    static std::optional<DefaultRouteCandidate> chooseForPin(const QList<DefaultRouteCandidate>& candidates);

    bool operator==(const DefaultRouteCandidate&) const = default;
};

}
