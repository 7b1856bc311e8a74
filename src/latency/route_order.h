#pragma once
#include "latency/route_state.h"
#include "latency/trial_route.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace velmora {

// What a trial knows of each route, by route key: absent means untested and no result.
struct RouteFindings
{
    QHash<QString, RouteState> states;
    QHash<QString, int> results; // milliseconds; an earlier result stays when a route later fails

    RouteState state(const QString& key) const { return states.value(key, RouteState::untested); }
    std::optional<int> result(const QString& key) const
    {
        const auto found = results.constFind(key);
        return found == results.constEnd() ? std::nullopt : std::optional<int>(*found);
    }
};

// The order the list shows. With a frozen order (a trial is running), that order, leaving
// out keys that are no longer routes. Otherwise routes with a result first, fastest first;
// then those without one, blocked ones last; ties keep the routes' own order.
QList<TrialRoute> shownRouteOrder(const QList<TrialRoute>& routes, const RouteFindings& findings,
                                  const std::optional<QStringList>& frozenOrder);

// The key of the fastest open route of the shown list (the first of equals), or none when
// fewer than two routes are shown or none is open with a result.
std::optional<QString> bestRoute(const QList<TrialRoute>& shown, const RouteFindings& findings);

}
