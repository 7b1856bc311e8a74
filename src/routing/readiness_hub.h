#pragma once
// Watches many sockets for reading through one kernel readiness set and a single
// event-loop notifier, so that a socket opened for one relayed query costs no notifier
// registration with the event loop.
#include "routing/fresh_socket_reserve.h"

#include <QHash>
#include <QObject>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QSocketNotifier;

namespace velmora {

class ReadinessHub : public QObject
{
    Q_OBJECT
public:
    ~ReadinessHub() override;

    // The hub of the calling thread; none when the platform has no readiness set or no
    // application object exists.
    static ReadinessHub* forThisThread();

    // Calls onReadable (on the event loop) while the socket has data waiting; none when the
    // socket cannot be watched here.
    std::optional<quint64> watch(std::intptr_t socket, std::function<void()> onReadable);
    // Before the socket is closed: no more calls for it. Closing the socket takes it out of
    // the kernel set, which spares a system call for every relayed query; a report still
    // queued for it finds no watcher and is skipped.
    void forget(quint64 tag);
    // Off: the socket is not reported, whatever waits on it, until it is turned on again.
    void setWatching(quint64 tag, std::intptr_t socket, bool on);

    // Inside a round of reports, queues the work for the end of the round and returns
    // true; outside one, returns false (the caller does the work now).
    bool runAfterRound(std::function<void()> work);

    // A fresh, unbound socket, watched: reported once (see rearm), and closed off the event
    // loop by closeFresh. From the reserve, or opened now when the reserve is empty; none
    // when the system refuses a socket.
    std::optional<FreshSocketReserve::Fresh> takeFresh(std::function<void()> onReadable);
    // Fills the reserve ahead of the first takeFresh.
    void prepareFresh();
    // Reports the fresh socket once more when data waits.
    bool rearm(quint64 tag, std::intptr_t socket);
    void closeFresh(quint64 tag, std::intptr_t socket);

private:
    explicit ReadinessHub(std::intptr_t set);
    void dispatch();
    void finishRound();

    std::intptr_t m_set;
    QSocketNotifier* m_notifier;
    QHash<quint64, std::function<void()>> m_watchers;
    bool m_inRound = false;
    std::vector<std::function<void()>> m_afterRound;
    // Tags are also handed out on the reserve's thread.
    std::atomic<quint64> m_nextTag{1};
    std::unique_ptr<FreshSocketReserve> m_reserve; // opened with the first fresh socket asked for
};

}
