#pragma once
// The stand-in for the upstream resolver: a thread that answers every query at once with
// one A record, so that what is measured is the relay, not the resolver.
#include <atomic>
#include <cstdint>
#include <thread>

class UpstreamResponder
{
public:
    UpstreamResponder();
    ~UpstreamResponder();
    std::uint16_t port() const { return m_port; }
    std::uint64_t answered() const { return m_answered.load(); }

private:
    void serve();

    int m_fd = -1;
    std::uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<std::uint64_t> m_answered{0};
    std::thread m_thread;
};
