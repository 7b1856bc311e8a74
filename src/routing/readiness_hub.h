#pragma once
// Watches many sockets for reading through one kernel readiness set and a single
// event-loop notifier, so that a socket opened for one relayed query costs no notifier
// registration with the event loop.
#include <QHash>
#include <QObject>
#include <cstdint>
#include <functional>
#include <optional>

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
    // Must come before the socket is closed.
    void unwatch(quint64 tag, std::intptr_t socket);

private:
    explicit ReadinessHub(std::intptr_t set);
    void dispatch();

    std::intptr_t m_set;
    QSocketNotifier* m_notifier;
    QHash<quint64, std::function<void()>> m_watchers;
    quint64 m_nextTag = 1;
};

}
