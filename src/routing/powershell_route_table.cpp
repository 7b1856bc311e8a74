/*
 * Implements the Windows route table by building texts with routeScripts and running them through
 * a stored CommandRunner, then judging each result by its exit code and output. The default-route
 * listing is turned into candidates by DefaultRouteCandidate. The pin and the tunnel-route
 * outcomes are decided here. Two operations return at once without running anything.
 */
#include "routing/powershell_route_table.h"

#include "app/log_line.h"
#include "routing/route_scripts.h"
#include "routing/routing_logging.h"

namespace velmora {

QString TunnelRouteOutcome::failureDetail(const QString& prefix) const
{
    return QStringLiteral("مسیر ") + prefix + QStringLiteral(" اضافه نشد: ") + output.trimmed();
}

PowerShellRouteTable::PowerShellRouteTable(CommandRunner runner)
    : m_runner(std::move(runner))
{
}

QCoro::Task<QList<DefaultRouteCandidate>> PowerShellRouteTable::defaultRoutes()
{
    // The runner is copied into the coroutine frame, so the awaited call never reads a member of
    // an object that may be destroyed while the coroutine is suspended.
    const CommandRunner runner = m_runner;
    const CommandResult listing = co_await runner.runPowerShell(routeScripts::listDefaultRoutes());
    co_return DefaultRouteCandidate::listFromOutput(listing);
}

QCoro::Task<bool> PowerShellRouteTable::pinEndpoint(QString address, DefaultRouteCandidate via)
{
    const CommandRunner runner = m_runner;
    const CommandResult pinned = co_await runner.runPowerShell(routeScripts::pinEndpoint(address, via.ifIndex, via.nextHop));
    // Success needs both exit code 0 and the "ok" that the script prints only after New-NetRoute
    // has succeeded. The test is a substring match, so a failure with no output is refused.
    if (pinned.exitCode != 0 || !pinned.output.contains(QLatin1String("ok"))) {
        logLine(lcRouting(), QStringLiteral("endpoint pin failed: ") + pinned.output.trimmed());
        co_return false;
    }
    co_return true;
}

QCoro::Task<> PowerShellRouteTable::unpinEndpoint(QString address)
{
    const CommandRunner runner = m_runner;
    co_await runner.runPowerShell(routeScripts::unpinEndpoint(address));
}

QCoro::Task<CommandResult> PowerShellRouteTable::endpointInterface(QString address)
{
    const CommandRunner runner = m_runner;
    co_return co_await runner.run(CommandRequest::powerShellQuery(routeScripts::findEndpointRoute(address)));
}

QCoro::Task<TunnelRouteOutcome> PowerShellRouteTable::addTunnelRoute(QString prefix)
{
    const CommandRunner runner = m_runner;
    const CommandResult result = co_await runner.runProgram(QStringLiteral("netsh"), routeScripts::addTunnelRouteArguments(prefix));
    // A route that is already there counts as added, so adding the same prefix twice is not a
    // failure. Output from a run with exit code -1 is never taken as success, whatever its text
    // says.
    const bool added = result.exitCode == 0
        || (result.exitCode != -1 && result.output.contains(QLatin1String("already exists")));
    // The output is kept even on success, so failureDetail can quote it.
    co_return TunnelRouteOutcome{added, result.output};
}

QCoro::Task<> PowerShellRouteTable::routeTunnelSet(QStringList, QString)
{
    co_return; // the engine routes its allowed addresses as the adapter comes up
}

QCoro::Task<> PowerShellRouteTable::removeOwnRoutes()
{
    co_return; // the adapter's routes go with it; the pin is removed by unpinning
}

}
