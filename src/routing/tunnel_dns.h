#pragma once
#include "routing/system_resolver.h"
#include "tunnel/command_runner.h"

#include <QCoroTask>
#include <QString>
#include <memory>

namespace velmora {

// The tunnel's DNS server, as the system's resolver sees it, and the system's name cache.
class TunnelDns
{
public:
    // Through netsh and ipconfig, the Windows programs.
    explicit TunnelDns(CommandRunner runner);
    explicit TunnelDns(std::shared_ptr<SystemResolver> resolver);

    // Points the tunnel's DNS at the address; true when the system took it.
    QCoro::Task<bool> setTunnelDns(QString address) const;
    // Empties the system's DNS cache; a failure is only logged.
    QCoro::Task<> flushDnsCache() const;

private:
    std::shared_ptr<SystemResolver> m_resolver;
};

}
