#pragma once
#include "tunnel/command_runner.h"

#include <QCoroTask>
#include <QString>

namespace velmora {

// The tunnel adapter's DNS server and the system's name cache, both through system programs.
class TunnelDns
{
public:
    explicit TunnelDns(CommandRunner runner);

    // Points the "velmora" adapter's DNS at the address; true when netsh succeeded.
    QCoro::Task<bool> setTunnelDns(QString address) const;
    // Empties the system's DNS cache; a failure is only logged.
    QCoro::Task<> flushDnsCache() const;

private:
    CommandRunner m_runner;
};

}
