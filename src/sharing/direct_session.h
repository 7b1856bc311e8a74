#pragma once
#include "api/records/console_allocation.h"
#include "sharing/interface_snapshot.h"

#include <QString>
#include <optional>

namespace velmora {

// What went wrong with direct sharing after a reconnect.
enum class RoutedProblem { attach, dns };

// The running direct sharing. Replaced, never changed in place.
struct DirectSession
{
    QString startAddress; // the console's address when sharing started
    QString adapter;
    ConsoleAllocation allocation;
    InterfaceSnapshot snapshot;
    std::optional<RoutedProblem> problem;

    bool operator==(const DirectSession&) const = default;
};

}
