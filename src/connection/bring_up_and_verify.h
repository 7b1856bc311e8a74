#pragma once
#include "connection/connection_parts.h"
#include "connection/connection_timing.h"
#include "tunnel/tunnel_config.h"

#include <QCoroTask>
#include <memory>
#include <optional>

namespace velmora {

class CancelToken;
class ConnectionLog;

// Has the engine bring the tunnel up and pings the lease's gateway through it until it
// answers or the limit passes (shorter in trial mode). The gateway's round trip, or none when
// the tunnel did not come up, the gateway stayed silent or the token was cancelled. An engine
// that is missing, not elevated or altered releases the lease and raises TunnelError.
QCoro::Task<std::optional<int>> bringUpAndVerify(std::shared_ptr<const ConnectionParts> parts, ConnectionTiming timing,
                                                 ConnectionLog* log, TunnelConfig config,
                                                 std::shared_ptr<CancelToken> cancel, bool trial);

}
