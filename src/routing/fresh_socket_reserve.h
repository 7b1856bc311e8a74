#pragma once
// Fresh UDP sockets for relayed queries, opened ahead on a helper thread and already in the
// readiness set, and closed there after their one query. Opening, watching and closing a
// socket are three system calls per query that would otherwise run on the event loop in
// the middle of a burst. A socket stays unbound until its query is sent, so its port is
// only chosen (at random, by the system) at that moment, as for a socket opened then.
#include <QMutex>
#include <QWaitCondition>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QThread;

namespace velmora {

class FreshSocketReserve
{
public:
    struct Fresh
    {
        std::intptr_t descriptor = -1;
        std::uint64_t tag = 0; // its tag in the readiness set
    };

    // nextTag gives unique tags and is called on the helper thread.
    FreshSocketReserve(std::intptr_t readinessSet, std::function<std::uint64_t()> nextTag);
    ~FreshSocketReserve();

    // One socket; none while the reserve is empty (then the caller opens its own, and may
    // still hand it to closeLater).
    std::optional<Fresh> take();
    // Opens one socket and adds it to the readiness set under `tag`, reported once.
    static std::optional<Fresh> open(std::intptr_t readinessSet, std::uint64_t tag);
    // Starts filling the reserve, ahead of the first take.
    void fill();
    // Closes the socket on the helper thread, soon. Closing it also takes it out of the
    // readiness set.
    void closeLater(std::intptr_t descriptor);

private:
    void run();
    void wake();

    const std::intptr_t m_set;
    const std::function<std::uint64_t()> m_nextTag;
    QMutex m_mutex;
    QWaitCondition m_work;
    std::vector<Fresh> m_ready;
    std::vector<std::intptr_t> m_toClose;
    bool m_wakeSent = false;
    bool m_stopping = false;
    QThread* m_thread = nullptr;
};

}
