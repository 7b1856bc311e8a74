#pragma once
#include "sharing/direct_sharing.h"
#include "sharing/hotspot_sharing.h"
#include "sharing/ics_sharing.h"
#include "sharing/sharing_log.h"
#include "sharing/console_kind.h"
#include "sharing/winnat_sharing.h"
#include "tunnel/command_runner.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace velmora {

// How the sharing code makes the system-facing components, each with the log sink it is
// given (none for the start-up and exit steps). The real set depends on the system; tests
// hand in scripted stand-ins.
struct SharingComponents
{
    std::function<std::unique_ptr<IcsSharing>(SharingLogSink)> ics;
    std::function<std::unique_ptr<DirectSharing>(SharingLogSink)> direct;
    std::function<std::unique_ptr<WinNatSharing>(SharingLogSink)> winNat;
    std::function<std::unique_ptr<HotspotSharing>(SharingLogSink)> hotspot;
    // The neighbours seen from a gateway address on the sharing network; empty on failure.
    std::function<QCoro::Task<QList<DetectedConsole>>(QString gateway)> neighbours;
    // The IPv4 addresses of every interface, loopback included; none when the listing fails.
    std::function<std::optional<QStringList>()> localAddresses;
    // The names of the ordinary (not loopback) interfaces; none when the listing fails.
    std::function<std::optional<QStringList>()> interfaceNames;

    // The components of this system, running their commands through the runner.
    static SharingComponents forSystem(CommandRunner runner = CommandRunner::system());
};

}
