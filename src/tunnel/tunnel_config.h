#pragma once
#include "api/records/tunnel_key_pair.h"
#include "api/records/tunnel_lease.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace velmora {

// One tunnel to bring up: the lease, the attempt's keys, the name server written instead of
// the lease's, and the host prefixes the connection routes besides the lease's.
struct TunnelConfig
{
    // Names the configuration file, the engine service, the tunnel adapter and the control pipe.
    static inline const QString kTunnelName = QStringLiteral("velmora");

    TunnelLease lease;
    TunnelKeyPair keys;
    std::optional<QString> dnsOverride; // "127.0.0.1" while the local name server serves this computer
    QStringList extraPrefixes;          // "a.b.c.d/32" each; empty for a route trial

    // The AmneziaWG configuration text: line feeds only, ending in one. Throws
    // ConfigWriteError when a value holds a line break or another control character.
    QString render() const;
    // The one-line description for the connection log; always the lease's dns.
    QString summary() const;
    // The lease's address up to the first "/".
    QString localAddress() const;
    // The peer's AllowedIPs, in the form the lease calls for.
    QStringList routeSet() const;
};

}
