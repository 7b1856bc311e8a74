#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

namespace velmora::test {

// A UDP echo endpoint on 127.0.0.1 that sends every datagram back unchanged after a fixed
// delay, on its own thread, like a server node's echo endpoint. Silent when `answering`
// is false.
class UdpEchoServer
{
public:
    explicit UdpEchoServer(std::chrono::milliseconds delay = std::chrono::milliseconds(0));
    ~UdpEchoServer();

    uint16_t port() const { return m_port; }
    int received() const { return m_received.load(); }
    void setAnswering(bool answering) { m_answering = answering; }

private:
    void run();

    std::chrono::milliseconds m_delay;
    int m_fd = -1;
    int m_wake[2] = {-1, -1};
    uint16_t m_port = 0;
    std::atomic<int> m_received{0};
    std::atomic<bool> m_answering{true};
    std::thread m_thread;
};

}
