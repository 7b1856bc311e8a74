#pragma once
#include "api/records/tunnel_lease.h"
#include "connection/connection_parts.h"

#include <memory>

namespace velmora {

class ConnectionLog;
class LocalNameServer;

// Starts the local name server for a lease, with its status and its control channel's
// problems going to the connection log and, should the upstream go silent, the lease's own
// name server given back to the tunnel. It always starts when the lease routes everything or
// a console is shared; otherwise only for a lease with names. None when it does not start.
std::unique_ptr<LocalNameServer> launchNameServer(const ConnectionParts& parts, const TunnelLease& lease,
                                                  ConnectionLog* log);

}
