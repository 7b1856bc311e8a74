/*
 * Assembles the real ConnectionParts a ConnectionController runs on. Each call creates one engine
 * service, one engine probe, one route manager and one system resolver, and the lambdas capture
 * them by shared pointer, so every callback in one ConnectionParts works on the same instances and
 * keeps them alive. Tear-down undoes the resolver, then the engine, then the routes. Settling
 * routes the tunnel's set first and applies any DNS override after it. Setup fields left empty
 * fall back to system-backed defaults built on the runner. makeConnectionController puts a
 * TunnelApi backend, made from one login's token and base URL, under those parts.
 */
#include "connection/connection_factory.h"

#include "api/tunnel_api.h"
#include "api/tunnel_keys.h"
#include "latency/live_target_probe.h"
#include "latency/ping_probe.h"
#include "platform/default_gateway.h"
#include "routing/route_manager.h"
#include "sharing/console_name_server.h"
#include "sharing/console_sharing.h"
#include "sharing/console_route_journal.h"
#include "sharing/direct_reattach.h"
#include "sharing/routed_direct_sharing.h"
#include "sharing/sharing_components.h"
#include "sharing/sharing_values.h"
#include "tunnel/connection_log.h"
#include "tunnel/engine_probe.h"
#include "tunnel/lease_note.h"

namespace velmora {

namespace {
// With no log there is nothing to write into, so the route manager is not asked at all; otherwise
// it writes how the host is reached into that log.
QCoro::Task<> describeOn(std::shared_ptr<RouteManager> routes, ConnectionLog* log, QString host)
{
    if (log)
        co_await routes->describeEndpointRoute(*log, host);
}

// The resolver goes back before anything else, so it never names a stopped server; the
// routes of ours go once the tunnel's interface is gone.
QCoro::Task<> takeDownAll(std::shared_ptr<SystemResolver> resolver, std::shared_ptr<EngineService> engine,
                          std::shared_ptr<RouteManager> routes)
{
    co_await resolver->restore();
    co_await engine->takeDown();
    co_await routes->removeOwnRoutes();
}

QCoro::Task<> settleOn(std::shared_ptr<RouteManager> routes, std::shared_ptr<SystemResolver> resolver, TunnelConfig config)
{
    co_await routes->routeTunnelSet(config.routeSet(), config.lease.endpoint.section(QLatin1Char(':'), 0, 0));
    if (config.dnsOverride)
        co_await resolver->applyConfiguredDns(*config.dnsOverride);
}

// Direct console sharing onto the new connection, with the connection log as the
// component's sink; runs by itself.
void reattachOn(const CommandRunner& runner, ConnectionParts::ConsoleAllocator allocate, QPointer<LocalNameServer> server)
{
    const DirectServices services = DirectServices::process();
    std::shared_ptr<DirectSharing> direct = SharingComponents::forSystem(runner).direct(services.connectionLog);
    reattachDirect(std::move(direct), services, std::move(allocate), ConsoleNameServer::of(server.data())); // never raises
}
}

ConnectionParts makeConnectionParts(std::shared_ptr<TunnelBackend> backend, ConnectionSetup setup)
{
    const CommandRunner runner = setup.runner;
    // These shared instances are what link the callbacks: bringUp and takeDown reach the same
    // engine, and settling, pinning and the name server's routes go through the same route
    // manager.
    auto engine = std::make_shared<EngineService>(runner, setup.engine);
    auto probe = std::make_shared<EngineProbe>(setup.engineLibraryPath);
    // A route table or resolver given in the setup replaces the system one; otherwise each is
    // built for this system on the same runner.
    auto routes = std::make_shared<RouteManager>(setup.routeTable ? setup.routeTable : RouteTable::forSystem(runner));
    const std::shared_ptr<SystemResolver> resolver =
        setup.resolver ? setup.resolver : SystemResolver::forSystem(runner);

    ConnectionParts parts;
    parts.backend = std::move(backend);
    // A new key pair is generated on every call, so each lease gets its own keys.
    parts.makeKeys = [] { return generateKeyPair(); };
    parts.openLog = [] { return openConnectionLog(); };

    parts.bringUp = [engine](QString configText, QString localAddress) {
        return engine->bringUp(std::move(configText), std::move(localAddress));
    };
    // The capture list keeps the resolver, engine and route manager alive for as long as this
    // callback exists, even after makeConnectionParts has returned.
    parts.takeDown = [engine, routes, resolver] { return takeDownAll(resolver, engine, routes); };
    parts.settleTunnel = [routes, resolver](TunnelConfig config) { return settleOn(routes, resolver, std::move(config)); };
    parts.tunnelAlive = [engine](QString localAddress) { return engine->isRunning(std::move(localAddress)); };
    parts.keepLease = [](QString leaseId) { LeaseNote::keep(leaseId); };
    parts.forgetLease = [](QString leaseId) { LeaseNote::forget(leaseId); };
    parts.probeAvailable = [probe] { return probe->isAvailable(); };
    parts.probeMeasure = [probe](QString configText, QString target, std::chrono::milliseconds limit) {
        return probe->measure(std::move(configText), std::move(target), limit);
    };

    parts.pinEndpoint = [routes](QString host) { return routes->pinEndpointRoute(std::move(host)); };
    parts.unpinEndpoint = [routes] { return routes->unpinEndpointRoute(); };
    parts.describeEndpoint = [routes](ConnectionLog* log, QString host) { return describeOn(routes, log, std::move(host)); };

    // Each start builds a new UapiClient from the lease's server public key and endpoint. The
    // tunnel prefixes that client asks for are added through the shared route manager. The name
    // server gets the lease's domains and DNS, the stored name server options, and the caller's
    // alwaysStart flag.
    parts.startNameServer = [routes, options = setup.nameServer, channel = setup.channel](
                                const TunnelLease& lease, bool alwaysStart, NameServerCallbacks callbacks,
                                UapiClient::ProblemSink onChannelProblem) {
        auto uapi = std::make_unique<UapiClient>(
            lease.serverPublicKey, lease.endpoint, std::move(onChannelProblem),
            [routes](QString prefix) { return routes->addTunnelRoute(std::move(prefix)); }, channel);
        return LocalNameServer::start(alwaysStart, lease.domains, std::move(callbacks), std::move(uapi), lease.dns,
                                      options);
    };
    parts.programs = runner;
    parts.resolver = resolver;
    parts.onConsoleAddresses = [](const QStringList& addresses) { ConsoleRouteJournal::instance().record(addresses); };
    parts.consoleShared = [] { return SharingValues::instance().currentDirect().has_value(); };
    // The runner is captured by value, so a reattachment made later still runs its commands
    // through the same runner as the rest of the parts.
    parts.reattachDirect = [runner](ConnectionParts::ConsoleAllocator allocate, QPointer<LocalNameServer> server) {
        reattachOn(runner, std::move(allocate), std::move(server));
    };

    // Copied as given, possibly empty; how an empty function is read is left to the controller.
    parts.reconnectAllowed = setup.reconnectAllowed;
    // The system watches are started only when the setup supplies none, so tests can pass their
    // own watches and no real watch is started.
    parts.resumeWatch = setup.resumeWatch ? setup.resumeWatch : std::shared_ptr(platform::ResumeWatch::start());
    parts.routeWatch = setup.routeWatch ? setup.routeWatch : std::shared_ptr(platform::RouteChangeWatch::start());
    parts.defaultRoute = [runner] { return platform::defaultGateway(runner); };
    parts.recheckSharing = [] { ConsoleSharing::instance().recheckAfterReconnect(); };

    // The ping is sent from the given source address with a count of 1, so it travels the tunnel
    // whose local address is passed.
    parts.pingGateway = [runner](QString host, QString source) {
        return pingHost(runner, std::move(host), std::move(source), 1);
    };
    parts.probeTarget = [runner](PingTarget target, QString tunnelAddress, std::shared_ptr<UdpPinger> udp) {
        return liveTargetProbe(runner, std::move(target), std::move(tunnelAddress), std::move(udp));
    };
    return parts;
}

std::unique_ptr<ConnectionController> makeConnectionController(QString token, QString baseUrl,
                                                               ConnectionController::Revoked onRevoked,
                                                               ConnectionSetup setup, ConnectionTiming timing)
{
    // The backend is shared: ConnectionParts holds it, and nothing else in this function keeps a
    // copy.
    auto backend = std::make_shared<TunnelApi>(std::move(token), std::move(baseUrl));
    return std::make_unique<ConnectionController>(makeConnectionParts(std::move(backend), std::move(setup)), timing,
                                                  std::move(onRevoked));
}

}
