#include "tunnel_host.h"

#include "conditions_gate.h"
#include "control_server.h"
#include "engine_config.h"
#include "engine_log.h"
#include "tunnel_name.h"
#include "interface_setup.h"
#include "obfuscation/obfuscating_relay.h"
#include "obfuscation/obfuscation_settings.h"
#include "process_rights.h"
#include "stop_signals.h"
#include "uapi_handler.h"
#include "wireguard_process.h"
#include "wireguard_requests.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <netdb.h>
#include <poll.h>
#include <sstream>

namespace velmora::engine {

namespace {

// Files above 1 MiB (1 << 20 bytes) are refused before either parser sees them.
constexpr size_t kMaxConfigBytes = 1 << 20;
constexpr std::chrono::seconds kStartLimit{8};

// Exit codes of the service: stopped is the only success, and the others tell a refused file from
// a failed start or a failed control socket.
enum Result { stopped = 0, refused = 1, startFailed = 2, controlFailed = 3, failed = 4 };

std::optional<EngineConfig> readConfig(const std::string& path, bool node, std::string& name)
{
    // The name comes from the path alone, so "/etc/x/wg0.conf" gives "wg0", and it is checked
    // before the file is even opened.
    name = tunnelNameFromPath(path);
    if (!validTunnelName(name)) {
        engineLog("refused: \"%s\" does not name a tunnel", name.c_str());
        return std::nullopt;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        engineLog("refused configuration %s: cannot open it: %s", path.c_str(), std::strerror(errno));
        return std::nullopt;
    }
    std::ostringstream text;
    // rdbuf reads the whole file into memory; its size is checked only afterwards, on that text.
    text << file.rdbuf();
    std::string error;
    std::optional<EngineConfig> config;
    if (text.str().size() > kMaxConfigBytes)
        error = "larger than a configuration can be";
    else
        config = node ? parseNodeConfig(text.str(), error) : parseEngineConfig(text.str(), error);
    if (!config)
        engineLog("refused configuration %s: %s", path.c_str(), error.c_str());
    return config;
}

// The file's endpoint as "a.b.c.d" (the relay resolves the same name once more).
bool resolvable(const std::string& host, std::string& error)
{
    // Only IPv4 datagram addresses are asked for; the found addresses themselves are dropped,
    // since only success matters here.
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    const int resolved = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (found)
        ::freeaddrinfo(found);
    if (resolved != 0)
        error = "endpoint " + host + " not resolved: " + ::gai_strerror(resolved);
    return resolved == 0;
}

bool configure(const WireguardProcess& wireguard, const std::string& request, const char* what)
{
    std::string error;
    const std::string reply = wireguard.exchange(request, error);
    // An empty reply means the exchange itself failed and error holds the reason; otherwise only
    // the first line of wireguard-go's reply is logged.
    if (reply.empty() || replyErrno(reply) != 0) {
        engineLog("wireguard-go refused %s: %s", what, reply.empty() ? error.c_str() : reply.substr(0, reply.find('\n')).c_str());
        return false;
    }
    return true;
}

std::optional<uint16_t> wireguardPort(const WireguardProcess& wireguard)
{
    std::string error;
    // A full get lists listen_port; a port of 0 counts as none, because the relay needs a real
    // port to forward to.
    const std::string reply = wireguard.exchange("get=1\n\n", error);
    const auto port = listenPortOf(reply);
    if (!port || *port == 0)
        engineLog("wireguard-go named no listening port%s%s", error.empty() ? "" : ": ", error.c_str());
    return port && *port != 0 ? port : std::nullopt;
}

// "conditions=1", then delay_ms=, jitter_ms=, loss_percent= and blocked= (true or false):
// the node's conditions on its wire. Anything malformed changes nothing.
std::string setConditions(ConditionsGate& gate, std::string_view request)
{
    ConditionsGate::Conditions next;
    // The first line is the "conditions=1" operation; the body is read line by line up to the
    // empty line, and a key the request leaves out keeps the default from Conditions, so each
    // request sets the whole state.
    std::string_view body = request.substr(request.find('\n') + 1);
    while (!body.empty() && body.front() != '\n') {
        const size_t end = body.find('\n');
        const std::string_view line = body.substr(0, end);
        body = end == std::string_view::npos ? std::string_view() : body.substr(end + 1);
        const size_t equals = line.find('=');
        const std::string_view key = line.substr(0, equals);
        const std::string value(equals == std::string_view::npos ? std::string_view() : line.substr(equals + 1));
        char* last = nullptr;
        const double number = std::strtod(value.c_str(), &last);
        // numeric needs strtod to consume the whole value and a non-negative result: "250" gives
        // 250, while "25ms", "" or "-1" are not numeric and refuse the request.
        const bool numeric = !value.empty() && last && *last == '\0' && number >= 0;
        // Fractions are cut by int(): delay_ms=1500.7 becomes 1500; the ceilings are 60000 ms for
        // delay and jitter and 100 for the loss percentage.
        if (key == "delay_ms" && numeric && number <= 60000)
            next.delayMs = int(number);
        else if (key == "jitter_ms" && numeric && number <= 60000)
            next.jitterMs = int(number);
        else if (key == "loss_percent" && numeric && number <= 100)
            next.lossPercent = number;
        else if (key == "blocked" && (value == "true" || value == "false"))
            next.blocked = value == "true";
        else
            return "errno=22\n\n";
    }
    gate.set(next);
    engineLog("conditions: delay %d ms, jitter %d ms, loss %.1f%%%s", next.delayMs, next.jitterMs, next.lossPercent,
              next.blocked ? ", blocked" : "");
    return "errno=0\n\n";
}

// Runs until a stop signal (0) or until wireguard-go ends on its own (non-zero).
int serve(WireguardProcess& wireguard, ControlServer& control, ObfuscatingRelay& relay, ConditionsGate* gate, StopSignals& signals)
{
    while (true) {
        // The list is rebuilt every turn so each part can list what it watches right now; slot 0
        // is always the signal descriptor and slot 1 wireguard-go's exit descriptor.
        std::vector<pollfd> watched = {{signals.fd(), POLLIN, 0}, {wireguard.exitFd(), POLLIN, 0}};
        control.addWatched(watched);
        const size_t relayFirst = watched.size();
        relay.addWatched(watched);
        const size_t gateFirst = watched.size();
        if (gate)
            gate->addWatched(watched);
        const int due = gate ? gate->nextDueMs() : -1;
        // The wait is at most one second, shorter when the gate has something due sooner: due 250
        // waits 250 ms, due 5000 waits 1000 ms, no gate waits 1000 ms.
        const int ready = ::poll(watched.data(), watched.size(), due < 0 ? 1000 : std::min(due, 1000));
        // On EINTR every revents is still 0, so the serve calls below find nothing ready and the
        // loop turns again.
        if (ready < 0 && errno != EINTR) {
            engineLog("poll failed: %s", std::strerror(errno));
            return failed;
        }
        // A stop signal wins over anything else ready in the same turn.
        if (watched[0].revents != 0) {
            engineLog("stopping on signal %d", signals.take());
            return stopped;
        }
        if (watched[1].revents != 0) {
            engineLog("wireguard-go ended on its own; the tunnel is gone");
            return failed;
        }
        // Each part gets a copy running from the start up to its own end, plus the index of its
        // first slot; control's slots start at 2, after the signal and exit slots.
        std::vector<pollfd> controlPart(watched.begin(), watched.begin() + relayFirst);
        control.serve(controlPart, 2);
        std::vector<pollfd> relayPart(watched.begin(), watched.begin() + gateFirst);
        relay.serve(relayPart, relayFirst);
        if (gate)
            gate->serve(watched, gateFirst);
    }
}

int run(const std::string& configPath, bool node)
{
    std::string name;
    const auto config = readConfig(configPath, node, name);
    if (!config)
        return refused;
    std::string error;
    const auto obfuscation = ObfuscationSettings::fromConfig(*config, error);
    if (!obfuscation) {
        engineLog("refused configuration %s: %s", configPath.c_str(), error.c_str());
        return refused;
    }
    if (!node && !resolvable(config->endpointHost, error)) {
        engineLog("%s", error.c_str());
        return startFailed;
    }
    StopSignals signals;
    if (signals.fd() < 0) {
        engineLog("signal descriptor: %s", std::strerror(errno));
        return startFailed;
    }
    auto wireguard = WireguardProcess::start(name, kStartLimit, error);
    if (!wireguard) {
        engineLog("tunnel %s not started: %s", name.c_str(), error.c_str());
        return startFailed;
    }
    if (!configure(*wireguard, interfaceRequest(*config, 0), "the interface key"))
        return startFailed;
    const auto port = wireguardPort(*wireguard);
    if (!port)
        return startFailed;
    // A node's clients reach its port through the conditions gate, then the relay.
    auto relay = node ? ObfuscatingRelay::node(*obfuscation, "127.0.0.1", 0, *port, error)
                      : ObfuscatingRelay::client(*obfuscation, config->endpointHost, config->endpointPort, 0, *port, error);
    // Only a node has a gate: it listens on the file's ListenPort and forwards to the relay's
    // loopback port.
    auto gate = node && relay ? ConditionsGate::create(uint16_t(*config->listenPort), relay->localPort(), error) : nullptr;
    if (!relay || (node && !gate)) {
        engineLog("tunnel %s not started: %s", name.c_str(), error.c_str());
        return startFailed;
    }
    // Only a client gets a peer, pointed at the relay's loopback port so wireguard-go's traffic
    // passes through the relay.
    if (!node && !configure(*wireguard, peerRequest(*config, "127.0.0.1:" + std::to_string(relay->localPort())), "the peer"))
        return startFailed;
    const WireguardProcess& carrier = *wireguard;
    // Added AllowedIPs go straight to wireguard-go; an empty reply becomes EIO so the handler
    // records nothing.
    UapiHandler handler(*config, [&carrier](const Key& peer, const std::vector<AllowedEntry>& added) {
        std::string failure;
        const std::string reply = carrier.exchange(addAllowedRequest(peer, added), failure);
        return reply.empty() ? EIO : replyErrno(reply);
    });
    // gate is declared before control, so the pointer captured below outlives the control server
    // that uses it.
    ConditionsGate* conditions = gate.get();
    // A node passes every control request to wireguard-go except conditions requests, which go to
    // the gate; a client answers through UapiHandler, which knows only its one peer.
    const auto answer = node ? ControlServer::Answer([&carrier, conditions](std::string_view request) {
        if (request.starts_with("conditions=1\n"))
            return setConditions(*conditions, request);
        std::string failure;
        const std::string reply = carrier.exchange(request, failure);
        // errno=5 is EIO, given in the protocol's own reply form.
        return reply.empty() ? std::string("errno=5\n\n") : reply;
    })
                             : ControlServer::Answer([&handler](std::string_view request) { return handler.answer(request); });
    const auto control = ControlServer::create(controlSocketPath(name), answer, error);
    if (!control) {
        engineLog("%s", error.c_str());
        return controlFailed;
    }
    // The address last: its appearance tells the client the tunnel is up.
    if (!setUpInterface(name, config->address, config->mtu, error)) {
        engineLog("interface %s not set up: %s", name.c_str(), error.c_str());
        return startFailed;
    }
    // Rights go only after wireguard-go's socket folder, the sockets and the interface exist; a
    // failed drop is logged and the tunnel runs on.
    if (!dropRights(error))
        engineLog("rights kept: %s", error.c_str());
    if (node)
        engineLog("node %s up: address %s/%d, mtu %d, listening on %u", name.c_str(), formatIpv4(config->address.address).c_str(),
                  config->address.length, config->mtu, unsigned(*config->listenPort));
    else
        engineLog("tunnel %s up: address %s/%d, mtu %d, peer %s:%u, %zu AllowedIPs entries", name.c_str(),
                  formatIpv4(config->address.address).c_str(), config->address.length, config->mtu,
                  config->endpointHost.c_str(), unsigned(config->endpointPort), config->allowed.size());
    const int result = serve(*wireguard, *control, *relay, gate.get(), signals);
    // wireguard-go is stopped and reaped before the relay, gate and control server go out of
    // scope.
    wireguard.reset();
    engineLog("tunnel %s down", name.c_str());
    return result;
}

}

int runTunnelService(const std::string& configPath)
{
    return run(configPath, false);
}

int runNodeService(const std::string& configPath)
{
    return run(configPath, true);
}

}
