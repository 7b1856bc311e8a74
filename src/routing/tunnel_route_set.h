#pragma once
#include "api/records/tunnel_lease.h"

#include <QStringList>

namespace velmora {

// The prefixes a tunnel's peer routes (its AllowedIPs): the lease's own prefixes followed by
// the connection's extra host prefixes, less the lease's excluded addresses. Excluded
// addresses cut only the extras; the lease's prefixes are taken as given.
class TunnelRouteSet
{
public:
    // The protocol form when the lease has UDP or TCP prefixes, the plain form otherwise.
    static QStringList compose(const TunnelLease& lease, const QStringList& extraPrefixes);
    // The lease's allowedIps, then the filtered extras, each text once.
    static QStringList plainForm(const TunnelLease& lease, const QStringList& extraPrefixes);
    // "udp:" + each UDP prefix, "tcp:" + each TCP prefix, then the filtered extras, each once.
    static QStringList protocolForm(const TunnelLease& lease, const QStringList& extraPrefixes);
    // The length of the plain form, whichever form is written.
    static int plainCount(const TunnelLease& lease, const QStringList& extraPrefixes);

    // With no exclusions, the extras as given. Otherwise the extras that parse as prefixes,
    // merged, with every exclusion cut out, as the fewest CIDR blocks in address order.
    static QStringList filterExtras(const QStringList& extraPrefixes, const QStringList& excludedIps);
};

// The lease sends all traffic into the tunnel.
bool routesEverything(const TunnelLease& lease);

}
