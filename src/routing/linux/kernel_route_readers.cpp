/*
 * Reads the JSON printed by the ip tool into route data and works out the prefixes for the tunnel.
 * Links are indexed by interface name first, so each default route or next hop can be joined with
 * its link's index, type and state. tunnelPrefixes parses each route-set entry as a range and
 * splits it around the endpoint. Unparsable JSON reads as an empty array, so bad input gives empty
 * results rather than errors.
 */
#include "routing/linux/kernel_route_readers.h"

#include "routing/ipv4_range.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <limits>

namespace velmora::kernelRoutes {

namespace {

QJsonArray arrayOf(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.trimmed(), &error);
    // The text is trimmed of surrounding whitespace such as a trailing newline. Anything that is
    // not a JSON array, an object or a parse error included, counts as empty.
    return error.error == QJsonParseError::NoError && document.isArray() ? document.array() : QJsonArray();
}

bool holds(const QJsonValue& list, const char* word)
{
    // A missing or non-array value becomes an empty array, so the word counts as absent.
    return list.toArray().contains(QJsonValue(QLatin1String(word)));
}

int metricOf(const QJsonValue& value)
{
    // Non-numeric, zero and negative metrics read as 0. Values at or past the int maximum are
    // clamped before the conversion, so 4294967295 gives 2147483647.
    if (!value.isDouble())
        return 0;
    const double metric = value.toDouble();
    if (metric <= 0)
        return 0;
    return metric >= double(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : int(metric);
}

struct Link
{
    int index = 0;
    bool hardware = false;
    bool up = false;
};

QHash<QString, Link> linksByName(const QByteArray& linksJson)
{
    QHash<QString, Link> links;
    for (const QJsonValue& element : arrayOf(linksJson)) {
        const QJsonObject link = element.toObject();
        const QString name = link.value(QLatin1String("ifname")).toString();
        // A link with no name cannot be joined with a route's dev, so it is skipped.
        if (name.isEmpty())
            continue;
        Link entry;
        entry.index = link.value(QLatin1String("ifindex")).toInt(0);
        // A linkinfo object with info_kind marks a link made by a driver of virtual links, and
        // such a link never counts as hardware.
        const bool madeByDriver = link.value(QLatin1String("linkinfo")).toObject().contains(QLatin1String("info_kind"));
        entry.hardware = link.value(QLatin1String("link_type")).toString() == QLatin1String("ether") && !madeByDriver;
        const QJsonValue flags = link.value(QLatin1String("flags"));
        // A usable link needs both UP and LOWER_UP; the link being up is not enough without a
        // carrier.
        entry.up = holds(flags, "UP") && holds(flags, "LOWER_UP");
        links.insert(name, entry);
    }
    return links;
}

DefaultRouteCandidate candidateFor(const QJsonObject& hop, int metric, bool routeDown, const QHash<QString, Link>& links)
{
    DefaultRouteCandidate candidate;
    candidate.alias = hop.value(QLatin1String("dev")).toString();
    candidate.nextHop = hop.value(QLatin1String("gateway")).toString();
    candidate.metric = metric;
    // An unknown dev yields a default Link with index 0, and the contains check below marks that
    // candidate down.
    const Link link = links.value(candidate.alias);
    candidate.ifIndex = link.index;
    candidate.hardware = link.hardware;
    const QJsonValue flags = hop.value(QLatin1String("flags"));
    // The route's own down flags are passed in as routeDown, so a hop is down when either the
    // route or the hop itself is flagged.
    candidate.up = links.contains(candidate.alias) && link.up && !routeDown && !holds(flags, "linkdown")
        && !holds(flags, "dead");
    return candidate;
}

}

QList<DefaultRouteCandidate> defaultRoutesFrom(const QByteArray& routesJson, const QByteArray& linksJson)
{
    const QHash<QString, Link> links = linksByName(linksJson);
    QList<DefaultRouteCandidate> candidates;
    for (const QJsonValue& element : arrayOf(routesJson)) {
        const QJsonObject route = element.toObject();
        if (route.value(QLatin1String("dst")).toString() != QLatin1String("default"))
            continue;
        const QString type = route.value(QLatin1String("type")).toString();
        // A route without a type counts as unicast.
        if (!type.isEmpty() && type != QLatin1String("unicast"))
            continue;
        const int metric = metricOf(route.value(QLatin1String("metric")));
        const QJsonValue flags = route.value(QLatin1String("flags"));
        const bool routeDown = holds(flags, "linkdown") || holds(flags, "dead");
        const QJsonArray hops = route.value(QLatin1String("nexthops")).toArray();
        // A single-path route carries dev and gateway on the route object itself; one with no dev
        // is skipped.
        if (hops.isEmpty()) {
            if (!route.value(QLatin1String("dev")).toString().isEmpty())
                candidates.append(candidateFor(route, metric, routeDown, links));
            continue;
        }
        // In a multipath route, each hop shares the route's metric and down state but gives its
        // own candidate. Hops without a dev are dropped.
        for (const QJsonValue& hop : hops)
            if (!hop.toObject().value(QLatin1String("dev")).toString().isEmpty())
                candidates.append(candidateFor(hop.toObject(), metric, routeDown, links));
    }
    return candidates;
}

QString deviceOfRouteGet(const QByteArray& routeGetJson)
{
    const QJsonArray routes = arrayOf(routeGetJson);
    // Only the first route of the answer is read.
    return routes.isEmpty() ? QString() : routes.first().toObject().value(QLatin1String("dev")).toString();
}

QStringList tunnelPrefixes(const QStringList& routeSet, const QString& endpointHost)
{
    // A host name parses to no endpoint, so no prefix is split around it.
    const std::optional<quint32> endpoint = parseDottedIPv4(endpointHost);
    QStringList prefixes;
    const auto add = [&prefixes](const QStringList& blocks) {
        // Each block is kept once, at the position where it first appeared.
        for (const QString& block : blocks)
            if (!prefixes.contains(block))
                prefixes.append(block);
    };
    for (QString entry : routeSet) {
        entry = entry.trimmed();
        if (entry.startsWith(QLatin1String("udp:")) || entry.startsWith(QLatin1String("tcp:")))
            entry = entry.mid(4);
        const std::optional<Ipv4Range> range = Ipv4Range::fromPrefix(entry);
        if (!range)
            continue;
        if (endpoint && *endpoint >= range->first && *endpoint <= range->last) {
            for (const Ipv4Range& part : Ipv4Range::without({*range}, Ipv4Range{*endpoint, *endpoint}))
                add(part.cidrBlocks());
            continue;
        }
        // Only a range covering every address, that is a /0, reaches this case.
        if (range->first == 0 && range->last == std::numeric_limits<quint32>::max()) {
            add({QStringLiteral("0.0.0.0/1"), QStringLiteral("128.0.0.0/1")});
            continue;
        }
        add(range->cidrBlocks());
    }
    return prefixes;
}

}
