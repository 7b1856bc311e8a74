// The console sharing components on Linux: the plain method and WinNAT with iproute2,
// nftables and sysctl (WinNAT's health from the connection tracking), direct routed sharing
// with iproute2 and sysctl, and the kernel's neighbour table.
#include "sharing/linux/linux_direct_sharing.h"
#include "sharing/linux/linux_ics_sharing.h"
#include "sharing/linux/linux_winnat_sharing.h"
#include "sharing/local_addresses.h"
#include "sharing/neighbour_list.h"
#include "sharing/sharing_components.h"
#include "sharing/sharing_values.h"
#include "sharing/unavailable_methods.h"

namespace velmora {

namespace {
QStringList neighbourArguments(const QString& gateway)
{
    // The sharing network of the gateway: the direct method's /16, else the plain /24.
    const QString network = gateway == QLatin1String("10.66.0.1") ? QStringLiteral("10.66.0.0/16")
                                                                  : QStringLiteral("192.168.137.0/24");
    QStringList arguments;
    arguments << QStringLiteral("-4") << QStringLiteral("neigh") << QStringLiteral("show") << QStringLiteral("to") << network;
    return arguments;
}

QCoro::Task<QList<DetectedConsole>> readNeighbours(CommandRunner runner, QString gateway)
{
    CommandRequest request = CommandRequest::forProgram(QStringLiteral("ip"), neighbourArguments(gateway));
    request.timeLimit = std::chrono::seconds(5);
    const CommandResult result = co_await runner.run(request);
    // A failed command passes an empty text, so the reader finds no consoles instead of parsing
    // error output.
    co_return neighbourList::readKernelTable(result.exitCode == 0 ? result.output : QString());
}
}

SharingComponents SharingComponents::forSystem(CommandRunner runner)
{
    SharingComponents components;
    // Each factory captures the runner by value, so every component made later runs its commands
    // through the same runner.
    components.ics = [runner](SharingLogSink log) -> std::unique_ptr<IcsSharing> {
        return std::make_unique<LinuxIcsSharing>(runner, std::move(log), PlainServices::process());
    };
    components.direct = [runner](SharingLogSink log) -> std::unique_ptr<DirectSharing> {
        return std::make_unique<LinuxDirectSharing>(runner, std::move(log), DirectServices::process());
    };
    // The ics factory is copied into this lambda at this point, so components.ics must be assigned
    // above this line; WinNatServices::process receives that copy.
    components.winNat = [runner, ics = components.ics](SharingLogSink log) -> std::unique_ptr<WinNatSharing> {
        return std::make_unique<LinuxWinNatSharing>(runner, std::move(log), WinNatServices::process(ics));
    };
    // On Linux, hotspot sharing always gets UnavailableHotspotSharing and ignores its sink.
    components.hotspot = [](SharingLogSink) -> std::unique_ptr<HotspotSharing> { return std::make_unique<UnavailableHotspotSharing>(); };
    components.neighbours = [runner](QString gateway) { return readNeighbours(runner, std::move(gateway)); };
    // Both lists are read again on each call, with no caching here.
    components.localAddresses = [] { return localIpv4Addresses(); };
    components.interfaceNames = [] { return ordinaryInterfaceNames(); };
    return components;
}

}
