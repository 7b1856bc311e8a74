#pragma once
#include "api/records/ping_target.h"
#include "api/records/tunnel_key_pair.h"
#include "api/records/tunnel_lease.h"
#include "connection/connection_controller.h"
#include "routing/local_name_server.h"
#include "tunnel/tunnel_config.h"

#include <memory>
#include <optional>

namespace velmora {

// What one attempt has built so far, so a failure can take exactly that down again.
struct ConnectionController::Attempt
{
    std::shared_ptr<CancelToken> cancel;
    QString gameId;
    QString nodeId;
    std::optional<QString> relayId;
    bool trial = false;
    ConnectionLog* log = nullptr;

    TunnelKeyPair keys;
    TunnelLease lease;
    std::unique_ptr<LocalNameServer> nameServer;
    std::optional<PingTarget> target;
    TunnelConfig config;
    bool pinned = false;
    bool bringUpStarted = false;
};

}
