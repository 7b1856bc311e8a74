#pragma once
#include "sharing/interface_snapshot.h"

#include <QCoroTask>
#include <QString>
#include <optional>

namespace velmora {

// WinNAT sharing: a NAT of the console network of our own. setUp raises SharingError
// (after undoing what it did); tearDown never raises and tells whether the clean-up is
// complete. The watch is process-wide.
class WinNatSharing
{
public:
    virtual ~WinNatSharing() = default;

    virtual QCoro::Task<InterfaceSnapshot> setUp(QString adapter) = 0;
    virtual QCoro::Task<bool> tearDown(std::optional<QString> adapter, std::optional<InterfaceSnapshot> snapshot) = 0;
    virtual void startWinNatWatch() = 0;
    virtual void stopWinNatWatch() = 0;
};

}
