#pragma once
#include "sharing/console_kind.h"
#include "sharing/console_settings.h"
#include "sharing/sharing_types.h"

#include <QList>
#include <QString>
#include <optional>

namespace velmora {

// Everything the console screen reads, as plain values: the controller's screen state, the
// inputs it was handed and what it derives from the process-wide sharing values.
struct ConsoleScreenState
{
    SharingMode mode = SharingMode::cable;
    QList<ShareableAdapter> adapters;
    std::optional<ShareableAdapter> selectedAdapter;
    bool preferDirect = false;
    bool preferWinNat = false;
    std::optional<ConsoleSettings> settings;
    std::optional<HotspotInfo> hotspot;
    std::optional<QString> consoleDns;
    bool dnsStarting = false;
    bool busy = false;
    bool refreshing = false;
    bool hotspotAvailable = true;
    bool hotspotOnElsewhere = false;
    std::optional<QString> dhcpOwner;
    std::optional<QString> notice;
    std::optional<QString> error;
    std::optional<DetectedConsole> detectedConsole;

    // The inputs.
    bool connected = false;
    bool nameServerGiven = false;
    bool allocationOffered = false; // a connection object exists (after sign-in)

    // From the process-wide values.
    int operationsInFlight = 0;
    bool directShown = false;          // direct sharing runs behind these settings
    bool directAddressChanged = false; // a reattach gave the console another address
    bool directAttachProblem = false;  // a reattach could not register the console's address
    bool winNatShown = false;          // WinNAT sharing runs behind these settings

    bool operator==(const ConsoleScreenState&) const = default;
};

}
