/*
 * Builds the route list a tunnel peer is given from a lease and extra host prefixes. Both forms
 * pass the extras through filterExtras, put them after the lease's own entries, then drop repeated
 * texts, keeping the first copy. compose chooses between the two forms from the lease.
 */
#include "routing/tunnel_route_set.h"

#include "routing/ipv4_range.h"

#include <QSet>

namespace velmora {

namespace {

// Keeps the first copy of each text where it stood and drops later copies, so a lease entry wins
// over an equal extra placed after it.
QStringList withoutRepeats(const QStringList& texts)
{
    QStringList out;
    QSet<QString> seen;
    for (const QString& text : texts) {
        if (!seen.contains(text)) {
            seen.insert(text);
            out.append(text);
        }
    }
    return out;
}

}

QStringList TunnelRouteSet::filterExtras(const QStringList& extraPrefixes, const QStringList& excludedIps)
{
    // With nothing to exclude, the extras skip parsing and merging, so unparsable or overlapping
    // texts pass through unchanged.
    if (excludedIps.isEmpty())
        return extraPrefixes;
    QList<Ipv4Range> ranges;
    for (const QString& prefix : extraPrefixes) {
        // On this path, extras that do not parse as prefixes are dropped, unlike the no-exclusion
        // path above.
        if (const auto range = Ipv4Range::fromPrefix(prefix))
            ranges.append(*range);
    }
    ranges = Ipv4Range::merged(ranges);
    for (const QString& excluded : excludedIps) {
        if (const auto cut = Ipv4Range::fromPrefix(excluded))
            ranges = Ipv4Range::without(ranges, *cut);
    }
    // Each remaining range becomes its CIDR blocks, in the order that merging and cutting left the
    // ranges.
    QStringList blocks;
    for (const Ipv4Range& range : ranges)
        blocks += range.cidrBlocks();
    return blocks;
}

QStringList TunnelRouteSet::plainForm(const TunnelLease& lease, const QStringList& extraPrefixes)
{
    return withoutRepeats(lease.allowedIps + filterExtras(extraPrefixes, lease.excludedIps));
}

QStringList TunnelRouteSet::protocolForm(const TunnelLease& lease, const QStringList& extraPrefixes)
{
    QStringList all;
    for (const QString& prefix : lease.udpAllowedIps)
        all.append(QStringLiteral("udp:") + prefix);
    for (const QString& prefix : lease.tcpAllowedIps)
        all.append(QStringLiteral("tcp:") + prefix);
    return withoutRepeats(all + filterExtras(extraPrefixes, lease.excludedIps));
}

QStringList TunnelRouteSet::compose(const TunnelLease& lease, const QStringList& extraPrefixes)
{
    return lease.hasProtocolRoutes() ? protocolForm(lease, extraPrefixes) : plainForm(lease, extraPrefixes);
}

// Counts the plain form even for a lease whose protocol form is the one written.
int TunnelRouteSet::plainCount(const TunnelLease& lease, const QStringList& extraPrefixes)
{
    return int(plainForm(lease, extraPrefixes).size());
}

bool routesEverything(const TunnelLease& lease)
{
    return lease.routesEverything();
}

}
