/*
 * Builds the callbacks for a lease's local name server and starts it through the parts'
 * startNameServer hook, logging to an optional connection log. The give-up and resume callbacks
 * reach the server through a shared QPointer that is set only once the server has started, so one
 * firing earlier, or after the server is destroyed, gets a null pointer.
 */
#include "connection/name_server_launch.h"

#include "app/log_line.h"
#include "connection/connection_logging.h"
#include "connection/connection_steps.h"
#include "routing/local_name_server.h"
#include "routing/name_server_steps.h"
#include "routing/tunnel_dns.h"
#include "routing/tunnel_route_set.h"
#include "tunnel/connection_log.h"

#include <QPointer>

namespace velmora {

namespace {
void write(ConnectionLog* log, const QString& text)
{
    // The log is optional; without one the text is dropped.
    if (log)
        log->line(text);
}
}

std::unique_ptr<LocalNameServer> launchNameServer(const ConnectionParts& parts, const TunnelLease& lease,
                                                  ConnectionLog* log)
{
    // Without a startNameServer hook nothing starts and the caller gets null.
    if (!parts.startNameServer)
        return nullptr;
    const bool everything = routesEverything(lease);
    const bool console = parts.consoleShared && parts.consoleShared();
    if (everything)
        logLine(lcConnection(), QStringLiteral("مسیر همهچیز باز است؛ نامسرور محلی فقط برای کنسول."));

    auto handle = std::make_shared<QPointer<LocalNameServer>>();
    NameServerCallbacks callbacks;
    callbacks.onConsoleAddresses = parts.onConsoleAddresses;
    callbacks.onStatus = [log](const QString& text) { write(log, QStringLiteral("نامسرور محلی — ") + text); };
    callbacks.onGiveUp = [handle, dns = lease.dns, tunnelDns = connectionSteps::tunnelDnsOf(parts), log] {
        abandonLocalNameServer(*handle, dns, tunnelDns, [log](const QString& text) { write(log, text); });
    };
    // The tunnel's DNS goes back to the server only where it pointed there before.
    std::optional<QString> tunnelAddress;
    if (!everything)
        tunnelAddress = lease.address.section(QLatin1Char('/'), 0, 0);
    callbacks.onResume = [handle, tunnelAddress, tunnelDns = connectionSteps::tunnelDnsOf(parts), log] {
        resumeLocalNameServer(*handle, tunnelAddress, tunnelDns, [log](const QString& text) { write(log, text); });
    };
    auto server = parts.startNameServer(lease, everything || console, std::move(callbacks),
                                        [log](const QString& text) { write(log, QStringLiteral("مسیر زنده — ") + text); });
    if (server) {
        *handle = server.get();
        write(log, QStringLiteral("نامسرور محلی روی ") + server->listenerAddresses().join(QStringLiteral("، ")));
    }
    return server;
}

}
