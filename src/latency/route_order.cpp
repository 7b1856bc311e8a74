/*
 * Orders the route list for display, by a frozen key list while a trial runs or else by the
 * findings, and picks the best route's key from that order.
 */
#include "latency/route_order.h"

#include <algorithm>

namespace velmora {

QList<TrialRoute> shownRouteOrder(const QList<TrialRoute>& routes, const RouteFindings& findings,
                                  const std::optional<QStringList>& frozenOrder)
{
    if (frozenOrder) {
        // If two routes share a key, the later one's index wins. A route whose key is absent from
        // the frozen list is left out, so routes added during a trial do not show.
        QHash<QString, qsizetype> index;
        for (qsizetype i = 0; i < routes.size(); ++i)
            index.insert(routeKey(routes[i]), i);
        QList<TrialRoute> shown;
        for (const QString& key : *frozenOrder) {
            const auto found = index.constFind(key);
            if (found != index.constEnd())
                shown.append(routes[*found]);
        }
        return shown;
    }

    // Rank: with a result (by the result), then untested/testing/open without one, then blocked.
    auto rank = [&findings](const TrialRoute& route) {
        const QString key = routeKey(route);
        if (const auto ms = findings.result(key))
            return std::pair<int, int>(0, *ms);
        // A blocked route that kept an earlier result still ranks 0 above and sorts among the
        // measured ones. For example, results 40 and 25 plus one untested route give the order 25,
        // 40, untested.
        return std::pair<int, int>(findings.state(key) == RouteState::blocked ? 2 : 1, 0);
    };
    QList<TrialRoute> shown = routes;
    std::stable_sort(shown.begin(), shown.end(),
                     [&rank](const TrialRoute& a, const TrialRoute& b) { return rank(a) < rank(b); });
    return shown;
}

std::optional<QString> bestRoute(const QList<TrialRoute>& shown, const RouteFindings& findings)
{
    if (shown.size() < 2)
        return std::nullopt;
    std::optional<QString> best;
    int bestMs = 0;
    for (const TrialRoute& route : shown) {
        const QString key = routeKey(route);
        const auto ms = findings.result(key);
        if (findings.state(key) != RouteState::open || !ms)
            continue;
        // The strict < keeps the first of equal results. A route that has a result but is now
        // blocked or testing is passed over.
        if (!best || *ms < bestMs) {
            best = key;
            bestMs = *ms;
        }
    }
    return best;
}

}
