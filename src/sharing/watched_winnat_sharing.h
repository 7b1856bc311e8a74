#pragma once
#include "sharing/ics_sharing.h"
#include "sharing/sharing_log.h"
#include "sharing/winnat_check.h"
#include "sharing/winnat_sharing.h"

#include <functional>
#include <memory>

namespace velmora {

class SharingStateFile;
class SharingValues;
class WinNatWatch;

// The process-wide things WinNAT sharing works with.
struct WinNatServices
{
    SharingValues& values;
    SharingStateFile& file;
    WinNatWatch& watch;
    SharingLogSink connectionLog; // straight into the connection log, without a prefix
    // The plain method, for the fall-back.
    std::function<std::unique_ptr<IcsSharing>(SharingLogSink)> ics;

    // The ones of this process, with the plain method of this system.
    static WinNatServices process(std::function<std::unique_ptr<IcsSharing>(SharingLogSink)> ics);
};

// What WinNAT sharing does the same on every system: judging a look at the NAT (with its
// log lines) and the watch. The system's own work (set-up, teardown, the look itself) is
// the subclass's. Lines go to the sink with the prefix "اشتراک WinNAT — ".
class WatchedWinNatSharing : public WinNatSharing
{
public:
    WatchedWinNatSharing(SharingLogSink log, WinNatServices services);

    QCoro::Task<WinNatHealth> checkHealth(QString adapter) final;
    void startWinNatWatch() override;
    void stopWinNatWatch() override;

    // The same component writing to another sink.
    virtual std::shared_ptr<WatchedWinNatSharing> withLog(SharingLogSink log) const = 0;

    void log(const QString& text) const;
    const SharingLogSink& logSink() const { return m_log; }
    const WinNatServices& services() const { return m_services; }

    // A look at the NAT as a health: session counts become verified, pending or leaking
    // (logged); a failure is logged unless it repeats the last logged one.
    WinNatHealth judge(const WinNatCheck& check) const;

protected:
    // Looks at the console adapter and the NAT's sessions; never raises.
    virtual QCoro::Task<WinNatCheck> examine(QString adapter) = 0;

private:
    SharingLogSink m_log;
    WinNatServices m_services;
};

}
