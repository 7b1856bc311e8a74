#pragma once
#include <QHash>
#include <QString>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

namespace velmora::bench {

// When each address last appeared on an interface of this network namespace, as the kernel
// reported it. A thread of its own reads the netlink socket, so the time does not wait for
// the client's event loop: it is the moment the engine's address existed.
class AddressClock
{
public:
    using Clock = std::chrono::steady_clock;

    AddressClock();
    ~AddressClock();
    AddressClock(const AddressClock&) = delete;
    AddressClock& operator=(const AddressClock&) = delete;

    bool listening() const { return m_socket >= 0; }
    std::optional<Clock::time_point> appeared(const QString& address) const;

private:
    void read();

    int m_socket = -1;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    QHash<QString, Clock::time_point> m_seen;
    std::thread m_thread;
};

}
