#include "routing/tunnel_dns.h"

#include "app/log_line.h"
#include "routing/routing_logging.h"

namespace velmora {

TunnelDns::TunnelDns(CommandRunner runner)
    : m_runner(std::move(runner))
{
}

QCoro::Task<bool> TunnelDns::setTunnelDns(QString address) const
{
    QStringList arguments{QStringLiteral("interface"), QStringLiteral("ipv4"), QStringLiteral("set"),
                          QStringLiteral("dnsservers"), QStringLiteral("name=velmora"), QStringLiteral("source=static")};
    arguments.append(QStringLiteral("address=") + address);
    arguments.append(QStringLiteral("register=none"));
    arguments.append(QStringLiteral("validate=no"));
    const CommandResult result = co_await m_runner.runProgram(QStringLiteral("netsh"), arguments);
    co_return result.exitCode == 0;
}

QCoro::Task<> TunnelDns::flushDnsCache() const
{
    QStringList arguments;
    arguments.append(QStringLiteral("/flushdns"));
    const CommandResult result = co_await m_runner.runProgram(QStringLiteral("ipconfig"), arguments);
    if (result.exitCode != 0)
        logLine(lcRouting(), QStringLiteral("کش DNS خالی نشد: ") + result.output);
}

}
