#pragma once
#include "api/records/console_allocation.h"
#include "api/records/ping_target.h"
#include "api/records/tunnel_key_pair.h"
#include "api/records/tunnel_lease.h"
#include "api/tunnel_backend.h"
#include "latency/gateway_info.h"
#include "platform/resume_watch.h"
#include "platform/route_change_watch.h"
#include "routing/endpoint_pin.h"
#include "routing/lease_domain_resolver.h"
#include "routing/local_name_server.h"
#include "routing/system_resolver.h"
#include "tunnel/command_runner.h"
#include "tunnel/tunnel_config.h"
#include "tunnel/uapi_client.h"

#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace velmora {

class ConnectionLog;
class UdpPinger;

// Everything a connection works with besides its own state: the backend, the engine, the
// routes, the name server, the probes and the log. The real set is made by
// makeConnectionParts; tests hand in stand-ins for the parts they look at.
struct ConnectionParts
{
    using ConsoleAllocator = std::function<QCoro::Task<ConsoleAllocation>(std::optional<QString> preferred)>;
    // Starts the local name server for the lease with a control channel client of its own;
    // none when it does not start.
    using NameServerStart = std::function<std::unique_ptr<LocalNameServer>(
        const TunnelLease& lease, bool alwaysStart, NameServerCallbacks callbacks, UapiClient::ProblemSink onChannelProblem)>;

    std::shared_ptr<TunnelBackend> backend;
    std::function<QCoro::Task<TunnelKeyPair>()> makeKeys;
    std::function<QCoro::Task<ConnectionLog*>()> openLog;

    // The engine service.
    std::function<QCoro::Task<>(QString configText, QString localAddress)> bringUp;
    std::function<QCoro::Task<>()> takeDown;
    // Once the engine has the tunnel up: what the Windows engine does for its adapter and
    // Linux leaves to the client (the route set into the interface, the system's lookups to
    // the configuration's name server). None: nothing to do.
    std::function<QCoro::Task<>(TunnelConfig config)> settleTunnel;
    // Whether the tunnel brought up for this address is still there (the engine's service
    // runs, the interface holds the address); asked by every status cycle.
    std::function<QCoro::Task<bool>(QString localAddress)> tunnelAlive;
    // The lease of the tunnel, kept with the tunnel's files from its grant until its release,
    // so the next start can release it if this run ends without a close.
    std::function<void(QString leaseId)> keepLease;
    std::function<void(QString leaseId)> forgetLease;
    // The engine's probe of a route without an interface.
    std::function<QCoro::Task<bool>()> probeAvailable;
    std::function<QCoro::Task<std::optional<int>>(QString configText, QString target, std::chrono::milliseconds limit)>
        probeMeasure;

    // The endpoint pin and its diagnosis.
    std::function<QCoro::Task<std::optional<EndpointPin>>(QString host)> pinEndpoint;
    std::function<QCoro::Task<>()> unpinEndpoint;
    std::function<QCoro::Task<>(ConnectionLog* log, QString host)> describeEndpoint;

    // Names: the game's names looked up at connect time, the local name server, and the
    // programs that set the tunnel's DNS and empty the system's name cache.
    HostLookup lookup;
    NameServerStart startNameServer;
    CommandRunner programs = CommandRunner::system();
    // The system's resolver; none: the tunnel's DNS through the programs above (netsh, ipconfig).
    std::shared_ptr<SystemResolver> resolver;

    // One gateway ping from the tunnel address, and one probe of the game's target through
    // the tunnel (UDP targets on the kept prober).
    std::function<QCoro::Task<std::optional<int>>(QString host, QString source)> pingGateway;
    std::function<QCoro::Task<std::optional<int>>(PingTarget target, QString tunnelAddress, std::shared_ptr<UdpPinger> udp)>
        probeTarget;

    // The addresses a console resolved through the name server (the console route journal).
    std::function<void(const QStringList& addresses)> onConsoleAddresses;

    // Direct console sharing: whether it runs, and how it is moved onto a new connection.
    std::function<bool()> consoleShared;
    std::function<void(ConsoleAllocator allocate, QPointer<LocalNameServer> server)> reattachDirect;

    // Rebuilding a dead connection: whether the user allows it (none: allowed), the system's
    // wake and route-change notices (none: not watched), the default route a change is
    // judged by, and the console sharing methods riding on the tunnel, looked at again after
    // a rebuild.
    std::function<bool()> reconnectAllowed;
    std::shared_ptr<platform::ResumeWatch> resumeWatch;
    std::shared_ptr<platform::RouteChangeWatch> routeWatch;
    std::function<QCoro::Task<std::optional<GatewayInfo>>()> defaultRoute;
    std::function<void()> recheckSharing;

    // The wall clock of the ping-target cache.
    std::function<QDateTime()> now;
};

}
