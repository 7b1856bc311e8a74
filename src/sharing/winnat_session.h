#pragma once
#include "sharing/console_settings.h"
#include "sharing/interface_snapshot.h"

#include <QString>

namespace velmora {

// The running WinNAT sharing. Replaced, never changed in place.
struct WinNatSession
{
    QString adapter;
    InterfaceSnapshot snapshot;
    ConsoleSettings settings;
    bool verified = false;
    int pendingChecks = 0;

    bool operator==(const WinNatSession&) const = default;
};

}
