#pragma once
#include "sharing/hotspot_sharing.h"
#include "sharing/sharing_log.h"
#include "tunnel/command_runner.h"

#include <QFuture>
#include <chrono>
#include <optional>

namespace velmora {

class SharingValues;

// The start of the hotspot that runs now, shared by every caller of the process.
struct PendingHotspotStart
{
    std::optional<QFuture<HotspotInfo>> future;
    quint64 number = 0; // which start the future belongs to

    static PendingHotspotStart& process();
};

// The Mobile Hotspot on Windows, driven by PowerShell through the tethering manager: made
// from the tunnel's own network profile, waited for while Windows has not listed it, and as
// a last resort started from any profile with the tunnel then made the ICS public side (and
// switched off again when that did not hold). Lines go to the sink with the prefix
// "اشتراک — ".
class PowerShellHotspotSharing : public HotspotSharing
{
public:
    struct Options
    {
        std::chrono::milliseconds retryPause = std::chrono::milliseconds(1500);
    };

    PowerShellHotspotSharing(CommandRunner runner, SharingLogSink log, SharingValues& values, PendingHotspotStart& pending,
                             Options options);
    PowerShellHotspotSharing(CommandRunner runner, SharingLogSink log, SharingValues& values, PendingHotspotStart& pending)
        : PowerShellHotspotSharing(std::move(runner), std::move(log), values, pending, Options{})
    {
    }

    QCoro::Task<HotspotState> hotspotState() override;
    QCoro::Task<HotspotInfo> start() override;
    QCoro::Task<> stop() override;

private:
    // One start, steps 1 to 11.
    static QCoro::Task<HotspotInfo> startOnce(CommandRunner runner, SharingLogSink log, SharingValues& values,
                                              Options options);
    static QCoro::Task<> stopWith(CommandRunner runner, SharingValues& values);
    static QCoro::Task<std::optional<IcsStatus>> readIcsStatus(CommandRunner runner);
    static void write(const SharingLogSink& log, const QString& text);

    CommandRunner m_runner;
    SharingLogSink m_log;
    SharingValues& m_values;
    PendingHotspotStart& m_pending;
    Options m_options;
};

}
