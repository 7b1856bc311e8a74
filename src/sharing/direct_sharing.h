#pragma once
#include "api/records/console_allocation.h"
#include "sharing/interface_snapshot.h"

#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>

namespace velmora {

class ConsoleNameServer;

// What the health check of direct sharing found on the console adapter.
enum class RoutedHealth { ok, needsEnable, down, failed };

// Direct routed sharing: the console inside the tunnel's own network, the computer only
// forwards. setUp raises SharingError (after undoing what it did); tearDown never raises
// and tells whether the clean-up is complete. The watch is process-wide.
class DirectSharing
{
public:
    virtual ~DirectSharing() = default;

    virtual QCoro::Task<InterfaceSnapshot> setUp(QString adapter, ConsoleAllocation allocation) = 0;
    virtual QCoro::Task<bool> tearDown(std::optional<QString> adapter, std::optional<InterfaceSnapshot> snapshot) = 0;
    // Also turns forwarding on again on both adapters while the address is in place.
    virtual QCoro::Task<RoutedHealth> checkHealth(QString adapter) = 0;
    // True when the console can reach the name server on 10.66.0.1.
    virtual QCoro::Task<bool> ensureDirectListener(std::shared_ptr<ConsoleNameServer> server) = 0;
    virtual void startDirectWatch() = 0;
    virtual void stopDirectWatch() = 0;
};

}
