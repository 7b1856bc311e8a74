#include "routing/route_manager.h"

#include "app/log_line.h"
#include "routing/default_route_candidate.h"
#include "routing/ipv4_range.h"
#include "routing/route_scripts.h"
#include "routing/routing_logging.h"
#include "tunnel/connection_log.h"

#include <QPointer>

namespace velmora {

QString TunnelRouteOutcome::failureDetail(const QString& prefix) const
{
    return QStringLiteral("مسیر ") + prefix + QStringLiteral(" اضافه نشد: ") + output.trimmed();
}

RouteManager::RouteManager(CommandRunner runner, QObject* parent)
    : QObject(parent)
    , m_runner(std::move(runner))
{
}

QCoro::Task<std::optional<EndpointPin>> RouteManager::pinEndpointRoute(QString endpointAddress)
{
    QPointer self(this);
    co_await unpinEndpointRoute();
    if (!self || !isPublicIPv4(endpointAddress))
        co_return std::nullopt;

    const CommandRunner runner = m_runner;
    const CommandResult listing = co_await runner.runPowerShell(routeScripts::listDefaultRoutes());
    if (!self)
        co_return std::nullopt;
    const auto chosen = DefaultRouteCandidate::chooseForPin(DefaultRouteCandidate::listFromOutput(listing));
    if (!chosen) {
        logLine(lcRouting(), QStringLiteral("no connected default route for the endpoint pin"));
        co_return std::nullopt;
    }

    const CommandResult pinned =
        co_await runner.runPowerShell(routeScripts::pinEndpoint(endpointAddress, chosen->ifIndex, chosen->nextHop));
    if (!self)
        co_return std::nullopt;
    if (pinned.exitCode != 0 || !pinned.output.contains(QLatin1String("ok"))) {
        logLine(lcRouting(), QStringLiteral("endpoint pin failed: ") + pinned.output.trimmed());
        co_return std::nullopt;
    }
    const EndpointPin pin{endpointAddress, chosen->ifIndex, chosen->alias, chosen->nextHop, chosen->hardware};
    m_pin = pin;
    // Returned from a local: GCC 12 moves from a member named in co_return.
    co_return pin;
}

QCoro::Task<> RouteManager::unpinEndpointRoute()
{
    if (!m_pin)
        co_return;
    // Forgotten before the removal runs: a failed removal is not tried again.
    const QString address = m_pin->address;
    m_pin.reset();
    const CommandRunner runner = m_runner;
    co_await runner.runPowerShell(routeScripts::unpinEndpoint(address));
}

QCoro::Task<> RouteManager::describeEndpointRoute(ConnectionLog& log, QString endpointAddress)
{
    const CommandRunner runner = m_runner;
    const CommandResult result = co_await runner.run(CommandRequest::powerShellQuery(routeScripts::findEndpointRoute(endpointAddress)));
    if (result.exitCode == -1) {
        log.line(QStringLiteral("مسیر به ") + endpointAddress + QStringLiteral(" خوانده نشد: ") + result.output.trimmed());
        co_return;
    }
    const QString alias = result.output.trimmed();
    log.line(QStringLiteral("مسیر به ") + endpointAddress + QStringLiteral(" از رابط: ")
             + (alias.isEmpty() ? QStringLiteral("معلوم نشد") : alias));
}

QCoro::Task<TunnelRouteOutcome> RouteManager::addTunnelRoute(QString prefix)
{
    const CommandRunner runner = m_runner;
    const CommandResult result = co_await runner.runProgram(QStringLiteral("netsh"), routeScripts::addTunnelRouteArguments(prefix));
    const bool added = result.exitCode == 0
        || (result.exitCode != -1 && result.output.contains(QLatin1String("already exists")));
    co_return TunnelRouteOutcome{added, result.output};
}

QString RouteManager::pinOutcomeLine(const QString& address, const std::optional<EndpointPin>& pin)
{
    if (!pin)
        return QStringLiteral("مسیر ثابت به ") + address + QStringLiteral(" گذاشته نشد");
    QString line = QStringLiteral("مسیر ثابت به ") + address + QStringLiteral(" از رابط ") + pin->interfaceAlias;
    if (!pin->hardware)
        line += QStringLiteral(" (مجازی — راه دیگری نبود)");
    return line;
}

}
