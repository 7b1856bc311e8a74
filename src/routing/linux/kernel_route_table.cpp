/*
 * Drives the ip tool through a CommandRunner to read and change the kernel's IPv4 routes. Readings
 * ask for standard output only, and the kernelRoutes readers parse it. Every route this code adds
 * carries the own protocol number, and the deletes and the flush select by that number, so they
 * affect only such routes. Pinning removes any earlier pin for the address before adding the new
 * one.
 */
#include "routing/linux/kernel_route_table.h"

#include "app/log_line.h"
#include "routing/ipv4_range.h"
#include "routing/linux/kernel_route_readers.h"
#include "routing/routing_logging.h"
#include "tunnel/tunnel_config.h"

namespace velmora {

namespace {

const QString kIp = QStringLiteral("ip");

// A reading of `ip` whose standard output alone is read. Made outside the coroutines:
// this compiler mis-builds braced lists inside them.
CommandRequest reading(const QStringList& arguments)
{
    CommandRequest request = CommandRequest::forProgram(kIp, arguments);
    request.streams = CommandRequest::Streams::outputOnly;
    return request;
}

CommandRequest defaultRoutesReading()
{
    return reading({QStringLiteral("-j"), QStringLiteral("-4"), QStringLiteral("route"), QStringLiteral("show"),
                    QStringLiteral("default")});
}

CommandRequest linksReading()
{
    return reading({QStringLiteral("-j"), QStringLiteral("-d"), QStringLiteral("link"), QStringLiteral("show")});
}

CommandRequest routeLookup(const QString& address)
{
    return reading({QStringLiteral("-j"), QStringLiteral("-4"), QStringLiteral("route"), QStringLiteral("get"), address});
}

QStringList ownRoute(QStringList arguments)
{
    // On add, "proto 118" gives the route that protocol; on del and flush, it limits the command
    // to routes with it.
    arguments << QStringLiteral("proto") << kernelRoutes::kOwnProtocolText;
    return arguments;
}

// A route that is there already (ours from this connection, or the interface's own
// network) is what was asked for.
bool alreadyThere(const CommandResult& result)
{
    // ip reports a route that is already present with "File exists"; a result with exit code -1
    // never counts as that.
    return result.exitCode != -1 && result.output.contains(QLatin1String("File exists"));
}

}

KernelRouteTable::KernelRouteTable(CommandRunner runner)
    : m_runner(std::move(runner))
{
}

QStringList KernelRouteTable::pinArguments(const QString& address, const DefaultRouteCandidate& via)
{
    // The /32 makes a host route for the endpoint's address alone.
    QStringList arguments{QStringLiteral("-4"), QStringLiteral("route"), QStringLiteral("add"), address + QStringLiteral("/32")};
    // With no next hop, the route goes straight onto the link, as its default route does.
    if (!via.nextHop.isEmpty())
        arguments << QStringLiteral("via") << via.nextHop;
    arguments << QStringLiteral("dev") << via.alias << QStringLiteral("metric") << QStringLiteral("1");
    return ownRoute(arguments);
}

QStringList KernelRouteTable::unpinArguments(const QString& address)
{
    return ownRoute({QStringLiteral("-4"), QStringLiteral("route"), QStringLiteral("del"), address + QStringLiteral("/32")});
}

QStringList KernelRouteTable::tunnelRouteArguments(const QString& prefix)
{
    return ownRoute({QStringLiteral("-4"), QStringLiteral("route"), QStringLiteral("add"), prefix, QStringLiteral("dev"),
                     TunnelConfig::kTunnelName});
}

QStringList KernelRouteTable::removeOwnArguments()
{
    return ownRoute({QStringLiteral("-4"), QStringLiteral("route"), QStringLiteral("flush")});
}

QCoro::Task<QList<DefaultRouteCandidate>> KernelRouteTable::defaultRoutes()
{
    const CommandRunner runner = m_runner;
    const CommandResult listed = co_await runner.run(defaultRoutesReading());
    // If either reading fails, the result is no candidates, the same as a table with no default
    // route.
    if (listed.exitCode != 0)
        co_return QList<DefaultRouteCandidate>();
    const CommandResult linked = co_await runner.run(linksReading());
    if (linked.exitCode != 0)
        co_return QList<DefaultRouteCandidate>();
    co_return kernelRoutes::defaultRoutesFrom(listed.output.toUtf8(), linked.output.toUtf8());
}

QCoro::Task<bool> KernelRouteTable::pinEndpoint(QString address, DefaultRouteCandidate via)
{
    const CommandRunner runner = m_runner;
    // Host names and candidates without an interface are rejected before ip runs.
    if (!parseDottedIPv4(address) || via.alias.isEmpty())
        co_return false;
    // The delete's result is ignored, since it fails when no pin exists. Deleting first lets a new
    // pin through another interface replace an old one.
    co_await runner.runProgram(kIp, unpinArguments(address)); // an earlier pin of ours, if any
    const CommandResult pinned = co_await runner.runProgram(kIp, pinArguments(address, via));
    // A failed add is logged with ip's output and reported as false; by then any old pin is
    // already gone.
    if (pinned.exitCode != 0) {
        logLine(lcRouting(), QStringLiteral("endpoint pin failed: ") + pinned.output.trimmed());
        co_return false;
    }
    co_return true;
}

QCoro::Task<> KernelRouteTable::unpinEndpoint(QString address)
{
    const CommandRunner runner = m_runner;
    co_await runner.runProgram(kIp, unpinArguments(address));
}

QCoro::Task<CommandResult> KernelRouteTable::endpointInterface(QString address)
{
    const CommandRunner runner = m_runner;
    if (!parseDottedIPv4(address))
        co_return CommandResult{0, QString()}; // a host name has no route of its own to read
    const CommandResult result = co_await runner.run(routeLookup(address));
    // A result with exit code -1 goes back unchanged. Any other result becomes exit code 0 with
    // the device name, which is empty when ip failed or named no device.
    if (result.exitCode == -1)
        co_return result;
    co_return CommandResult{0, result.exitCode == 0 ? kernelRoutes::deviceOfRouteGet(result.output.toUtf8()) : QString()};
}

QCoro::Task<TunnelRouteOutcome> KernelRouteTable::addTunnelRoute(QString prefix)
{
    const CommandRunner runner = m_runner;
    const std::optional<Ipv4Range> range = Ipv4Range::fromPrefix(prefix);
    // The prefix is checked here, so a malformed one never reaches ip.
    if (!range)
        co_return TunnelRouteOutcome{false, QStringLiteral("not an IPv4 prefix")};
    const CommandResult result = co_await runner.runProgram(kIp, tunnelRouteArguments(prefix));
    // A route that already exists counts as added; ip's output goes back either way.
    co_return TunnelRouteOutcome{result.exitCode == 0 || alreadyThere(result), result.output};
}

QCoro::Task<> KernelRouteTable::routeTunnelSet(QStringList routeSet, QString endpointHost)
{
    const CommandRunner runner = m_runner;
    // Prefixes are added one at a time in the set's order. A failure is logged and the remaining
    // prefixes are still tried.
    for (const QString& prefix : kernelRoutes::tunnelPrefixes(routeSet, endpointHost)) {
        const CommandResult result = co_await runner.runProgram(kIp, tunnelRouteArguments(prefix));
        if (result.exitCode != 0 && !alreadyThere(result))
            logLine(lcRouting(), QStringLiteral("مسیر ") + prefix + QStringLiteral(" اضافه نشد: ") + result.output.trimmed());
    }
}

QCoro::Task<> KernelRouteTable::removeOwnRoutes()
{
    const CommandRunner runner = m_runner;
    // A failed flush is only logged; nothing is reported to the caller.
    const CommandResult result = co_await runner.runProgram(kIp, removeOwnArguments());
    if (result.exitCode != 0)
        logLine(lcRouting(), QStringLiteral("routes of ours not removed: ") + result.output.trimmed());
}

}
