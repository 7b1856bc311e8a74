#pragma once
#include "api/records/console_allocation.h"

#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace velmora {

class ConsoleNameServer;

// What the shell hands the console sharing, refreshed whenever the connection changes.
struct SharingInputs
{
    using AllocationRequest = std::function<QCoro::Task<ConsoleAllocation>(std::optional<QString> preferred)>;
    using AllocationRelease = std::function<QCoro::Task<>()>;

    bool connected = false;
    QString upstreamDns = QStringLiteral("1.1.1.1"); // the lease's DNS server
    std::shared_ptr<ConsoleNameServer> nameServer;   // the connection's, or none
    AllocationRequest requestConsoleAllocation;      // none before sign-in
    AllocationRelease releaseConsoleAllocation;      // none before sign-in
};

}
