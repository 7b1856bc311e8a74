/*
 * Holds the connection's endpoint pin and forwards route work to a shared RouteTable, turning
 * lookups into connection-log lines. Each coroutine copies the table pointer before awaiting, so
 * the table outlives the call. pinEndpointRoute also checks a QPointer to itself after every
 * suspension, so a manager destroyed mid-call returns nothing and touches no member. The pin is
 * recorded only after the table confirms it, and it is forgotten before its removal runs.
 */
#include "routing/route_manager.h"

#include "app/log_line.h"
#include "routing/default_route_candidate.h"
#include "routing/ipv4_range.h"
#include "routing/routing_logging.h"
#include "tunnel/connection_log.h"

#include <QPointer>

namespace velmora {

RouteManager::RouteManager(std::shared_ptr<RouteTable> table, QObject* parent)
    : QObject(parent)
    , m_table(std::move(table))
{
}

QCoro::Task<std::optional<EndpointPin>> RouteManager::pinEndpointRoute(QString endpointAddress)
{
    QPointer self(this);
    // Any earlier pin is removed first, even when the new attempt later fails, so at most one pin
    // is held at a time.
    co_await unpinEndpointRoute();
    if (!self || !isPublicIPv4(endpointAddress))
        co_return std::nullopt;

    const std::shared_ptr<RouteTable> table = m_table;
    const QList<DefaultRouteCandidate> listed = co_await table->defaultRoutes();
    if (!self)
        co_return std::nullopt;
    // Returning early from here on leaves no pin at all, because the old one was already removed
    // above.
    const auto chosen = DefaultRouteCandidate::chooseForPin(listed);
    if (!chosen) {
        logLine(lcRouting(), QStringLiteral("no connected default route for the endpoint pin"));
        co_return std::nullopt;
    }

    const bool pinned = co_await table->pinEndpoint(endpointAddress, *chosen);
    if (!self || !pinned)
        co_return std::nullopt;
    // The pin takes its interface, next hop and hardware flag from the chosen candidate;
    // pinOutcomeLine reads the alias and the hardware flag from it.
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
    const std::shared_ptr<RouteTable> table = m_table;
    co_await table->unpinEndpoint(address);
}

QCoro::Task<> RouteManager::describeEndpointRoute(ConnectionLog& log, QString endpointAddress)
{
    const std::shared_ptr<RouteTable> table = m_table;
    const CommandResult result = co_await table->endpointInterface(endpointAddress);
    // Only exit code -1 is read as a lookup that could not run. Any other result is taken as an
    // alias in the output, and an empty alias is logged as unknown.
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
    const std::shared_ptr<RouteTable> table = m_table;
    co_return co_await table->addTunnelRoute(std::move(prefix));
}

QCoro::Task<> RouteManager::routeTunnelSet(QStringList routeSet, QString endpointHost)
{
    const std::shared_ptr<RouteTable> table = m_table;
    co_await table->routeTunnelSet(std::move(routeSet), std::move(endpointHost));
}

QCoro::Task<> RouteManager::removeOwnRoutes()
{
    const std::shared_ptr<RouteTable> table = m_table;
    co_await table->removeOwnRoutes();
}

QString RouteManager::pinOutcomeLine(const QString& address, const std::optional<EndpointPin>& pin)
{
    if (!pin)
        return QStringLiteral("مسیر ثابت به ") + address + QStringLiteral(" گذاشته نشد");
    QString line = QStringLiteral("مسیر ثابت به ") + address + QStringLiteral(" از رابط ") + pin->interfaceAlias;
    // A pin through a non-hardware interface gets an extra note in the line.
    if (!pin->hardware)
        line += QStringLiteral(" (مجازی — راه دیگری نبود)");
    return line;
}

}
