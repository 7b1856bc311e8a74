#pragma once
#include "sharing/direct_sharing.h"
#include "sharing/sharing_log.h"

#include <QPointer>
#include <memory>
#include <vector>

namespace velmora {

class ConsoleRouteJournal;
class DirectWatch;
class SharingStateFile;
class SharingValues;

// Name servers for which direct sharing's one-time step has run, each remembered for as
// long as it exists.
class PrewarmMemory
{
public:
    // True the first time it is asked about this server.
    bool firstTime(const ConsoleNameServer& server);

private:
    struct Seen
    {
        const void* identity;
        QPointer<QObject> object;
        bool tracked; // an object was there to follow
    };
    std::vector<Seen> m_seen;
};

// The process-wide things direct sharing works with.
struct DirectServices
{
    SharingValues& values;
    SharingStateFile& file;
    ConsoleRouteJournal& journal;
    DirectWatch& watch;
    PrewarmMemory& prewarmed;
    SharingLogSink connectionLog; // straight into the connection log, without a prefix

    // The ones of this process.
    static DirectServices process();
};

// What direct sharing does the same on every system: the name-server listener on
// 10.66.0.1 with its one-time step, and the watch. The system's own work (set-up, teardown,
// health) is the subclass's. Lines go to the sink with the prefix "اشتراک مستقیم — ".
class RoutedDirectSharing : public DirectSharing
{
public:
    RoutedDirectSharing(SharingLogSink log, DirectServices services);

    QCoro::Task<bool> ensureDirectListener(std::shared_ptr<ConsoleNameServer> server) override;
    void startDirectWatch() override;
    void stopDirectWatch() override;

    // The same component writing to another sink.
    virtual std::shared_ptr<RoutedDirectSharing> withLog(SharingLogSink log) const = 0;

    void log(const QString& text) const;
    const SharingLogSink& logSink() const { return m_log; }
    const DirectServices& services() const { return m_services; }

protected:
    // An answer that is not ours to use never reaches the system: logged and refused with
    // a SharingError.
    void checkAllocation(const ConsoleAllocation& allocation) const;

private:
    static QCoro::Task<> firstListenerStep(std::shared_ptr<ConsoleNameServer> server, DirectServices services);

    SharingLogSink m_log;
    DirectServices m_services;
};

}
