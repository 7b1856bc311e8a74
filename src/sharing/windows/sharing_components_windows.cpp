// The console sharing components on Windows: the plain, the direct and the WinNAT method
// and the Mobile Hotspot through PowerShell and the ARP table through `arp`.
#include "sharing/local_addresses.h"
#include "sharing/neighbour_list.h"
#include "sharing/powershell_direct_sharing.h"
#include "sharing/powershell_hotspot_sharing.h"
#include "sharing/powershell_ics_sharing.h"
#include "sharing/powershell_winnat_sharing.h"
#include "sharing/sharing_components.h"
#include "sharing/sharing_values.h"

#include <QCoreApplication>
#include <QDir>

namespace velmora {

namespace {
QCoro::Task<QList<DetectedConsole>> readArp(CommandRunner runner, QString gateway)
{
    const CommandResult result = co_await runner.run(CommandRequest::arpTable(gateway));
    // A non-zero exit is parsed as empty text instead of the command's output.
    co_return neighbourList::readArpTable(result.exitCode == 0 ? result.output : QString());
}
}

SharingComponents SharingComponents::forSystem(CommandRunner runner)
{
    SharingComponents components;
    components.ics = [runner](SharingLogSink log) -> std::unique_ptr<IcsSharing> {
        // Each call builds a new component with the given sink and a copy of the runner. ICS and
        // direct also get the running executable's path in native separators.
        return std::make_unique<PowerShellIcsSharing>(runner, std::move(log), SharingValues::instance(),
                                                      QDir::toNativeSeparators(QCoreApplication::applicationFilePath()));
    };
    components.direct = [runner](SharingLogSink log) -> std::unique_ptr<DirectSharing> {
        return std::make_unique<PowerShellDirectSharing>(runner, std::move(log), DirectServices::process(),
                                                         QDir::toNativeSeparators(QCoreApplication::applicationFilePath()));
    };
    // Captures a copy of components.ics, so ics must be assigned above this line. WinNAT receives
    // it as its fall-back plain method.
    components.winNat = [runner, ics = components.ics](SharingLogSink log) -> std::unique_ptr<WinNatSharing> {
        return std::make_unique<PowerShellWinNatSharing>(runner, std::move(log), WinNatServices::process(ics));
    };
    components.hotspot = [runner](SharingLogSink log) -> std::unique_ptr<HotspotSharing> {
        return std::make_unique<PowerShellHotspotSharing>(runner, std::move(log), SharingValues::instance(),
                                                          PendingHotspotStart::process());
    };
    // The gateway is passed to the ARP table request, and the task parses whatever that request
    // returns.
    components.neighbours = [runner](QString gateway) { return readArp(runner, std::move(gateway)); };
    components.localAddresses = [] { return localIpv4Addresses(); };
    components.interfaceNames = [] { return ordinaryInterfaceNames(); };
    return components;
}

}
