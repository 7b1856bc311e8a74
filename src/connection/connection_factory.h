#pragma once
#include "api/tunnel_backend.h"
#include "connection/connection_controller.h"
#include "connection/connection_parts.h"
#include "connection/connection_timing.h"
#include "routing/local_name_server.h"
#include "routing/route_table.h"
#include "routing/system_resolver.h"
#include "tunnel/command_runner.h"
#include "tunnel/engine_service.h"
#include "tunnel/uapi_client.h"

#include <QString>
#include <memory>

namespace velmora {

// Where the real parts of a connection differ from the product's defaults (tests and
// benchmarks point them at a build folder or other ports).
struct ConnectionSetup
{
    CommandRunner runner = CommandRunner::system();
    EngineService::Options engine;
    QString engineLibraryPath; // empty: the engine library beside the executable
    NameServerOptions nameServer;
    UapiClient::Options channel;
    // The system's routes and resolver (none: this system's, through the runner).
    std::shared_ptr<RouteTable> routeTable;
    std::shared_ptr<SystemResolver> resolver;
    // Whether a dead connection is built again (none: always); the system's notices (none:
    // the system's own watches).
    std::function<bool()> reconnectAllowed;
    std::shared_ptr<platform::ResumeWatch> resumeWatch;
    std::shared_ptr<platform::RouteChangeWatch> routeWatch;
};

// The real parts: the backend given, the engine service and its probe, the route manager,
// the local name server with its control channel client, the system `ping` and the
// process-wide connection log.
ConnectionParts makeConnectionParts(std::shared_ptr<TunnelBackend> backend, ConnectionSetup setup = {});

// The connection of one login: its own tunnel client with the login's token.
std::unique_ptr<ConnectionController> makeConnectionController(QString token, QString baseUrl,
                                                               ConnectionController::Revoked onRevoked,
                                                               ConnectionSetup setup = {}, ConnectionTiming timing = {});

}
