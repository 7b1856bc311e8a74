#pragma once
#include "sharing/interface_snapshot.h"

#include <QCoroTask>
#include <QString>
#include <optional>

namespace velmora {

// What a health check of WinNAT sharing found: console traffic leaves with the tunnel's
// address (verified), no console session yet (pending), a session that should use the
// tunnel left with another address (leaking), the gateway address or the NAT is gone
// (needsEnable), no tunnel adapter (tunnelDown), the console adapter is not up (down), or
// the check itself failed.
enum class WinNatHealth { verified, pending, leaking, needsEnable, tunnelDown, down, failed };

// WinNAT sharing: a NAT of the console network of our own. setUp raises SharingError
// (after undoing what it did); tearDown never raises and tells whether the clean-up is
// complete; checkHealth never raises. The watch is process-wide.
class WinNatSharing
{
public:
    virtual ~WinNatSharing() = default;

    virtual QCoro::Task<InterfaceSnapshot> setUp(QString adapter) = 0;
    virtual QCoro::Task<bool> tearDown(std::optional<QString> adapter, std::optional<InterfaceSnapshot> snapshot) = 0;
    virtual QCoro::Task<WinNatHealth> checkHealth(QString adapter) = 0;
    virtual void startWinNatWatch() = 0;
    virtual void stopWinNatWatch() = 0;
};

}
