/*
 * Implements TunnelDns as a thin front over a SystemResolver, along with the Windows resolver that
 * drives netsh and ipconfig. The CommandRunner constructor always picks the netsh resolver, while
 * the other constructor accepts any implementation. Each TunnelDns call copies the shared pointer
 * into the coroutine frame, so the resolver stays alive across the await.
 */
#include "routing/tunnel_dns.h"

#include "app/log_line.h"
#include "routing/routing_logging.h"

namespace velmora {

TunnelDns::TunnelDns(CommandRunner runner)
    : m_resolver(std::make_shared<NetshSystemResolver>(std::move(runner)))
{
}

TunnelDns::TunnelDns(std::shared_ptr<SystemResolver> resolver)
    : m_resolver(std::move(resolver))
{
}

QCoro::Task<bool> TunnelDns::setTunnelDns(QString address) const
{
    const std::shared_ptr<SystemResolver> resolver = m_resolver;
    co_return co_await resolver->pointAt(std::move(address));
}

QCoro::Task<> TunnelDns::flushDnsCache() const
{
    const std::shared_ptr<SystemResolver> resolver = m_resolver;
    co_await resolver->flushCache();
}

NetshSystemResolver::NetshSystemResolver(CommandRunner runner)
    : m_runner(std::move(runner))
{
}

QCoro::Task<bool> NetshSystemResolver::pointAt(QString address)
{
    QStringList arguments{QStringLiteral("interface"), QStringLiteral("ipv4"), QStringLiteral("set"),
                          QStringLiteral("dnsservers"), QStringLiteral("name=velmora"), QStringLiteral("source=static")};
    // The address goes in as its own argument. register=none turns off the adapter's DNS
    // registration, and validate=no skips netsh's check of the server. Only exit code 0 counts as
    // success.
    arguments.append(QStringLiteral("address=") + address);
    arguments.append(QStringLiteral("register=none"));
    arguments.append(QStringLiteral("validate=no"));
    const CommandRunner runner = m_runner;
    const CommandResult result = co_await runner.runProgram(QStringLiteral("netsh"), arguments);
    co_return result.exitCode == 0;
}

QCoro::Task<> NetshSystemResolver::applyConfiguredDns(QString)
{
    co_return; // the engine sets the adapter's DNS from the configuration file
}

QCoro::Task<> NetshSystemResolver::flushCache()
{
    QStringList arguments;
    arguments.append(QStringLiteral("/flushdns"));
    const CommandRunner runner = m_runner;
    const CommandResult result = co_await runner.runProgram(QStringLiteral("ipconfig"), arguments);
    // A failed flush is logged with the raw output, and the caller gets no result back.
    if (result.exitCode != 0)
        logLine(lcRouting(), QStringLiteral("کش DNS خالی نشد: ") + result.output);
}

QCoro::Task<> NetshSystemResolver::restore()
{
    co_return;
}

}
