/*
 * Echoes UDP datagrams on a kernel-chosen loopback port from a background thread. Each datagram it
 * receives waits in a FIFO queue until it is due, which is its arrival time plus the fixed delay.
 * The constructor binds the socket, reads back the port, and opens a wake pipe before it starts
 * the thread. The destructor writes one byte into that pipe so that poll returns and the loop
 * exits before the descriptors are closed.
 */
#include "support/udp_echo_server.h"

#include <arpa/inet.h>
#include <deque>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace velmora::test {

UdpEchoServer::UdpEchoServer(std::chrono::milliseconds delay)
    : m_delay(delay)
{
    m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port stays zero so the kernel picks a free one, and getsockname then reads the chosen
    // port back.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0
        || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) < 0 || ::pipe(m_wake) < 0)
        throw std::runtime_error("udp echo server could not start");
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { run(); });
}

UdpEchoServer::~UdpEchoServer()
{
    const char stop = 0;
    (void)::write(m_wake[1], &stop, 1);
    // Joining before closing keeps the thread from polling or sending on a descriptor that has
    // already been closed.
    m_thread.join();
    ::close(m_fd);
    ::close(m_wake[0]);
    ::close(m_wake[1]);
}

void UdpEchoServer::run()
{
    using Clock = std::chrono::steady_clock;
    struct Due { Clock::time_point at; std::vector<uint8_t> data; sockaddr_in to; };
    std::deque<Due> queue;
    while (true) {
        // With nothing queued, poll wakes at least once a second. Otherwise it sleeps until the
        // front item is due, clamped to zero once that time has passed.
        int wait = 1000;
        if (!queue.empty())
            wait = int(std::max<long long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(queue.front().at - Clock::now()).count()));
        pollfd watched[2] = {{m_fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        ::poll(watched, 2, wait);
        // The wake pipe takes priority over pending datagrams, so stopping returns even while
        // items are still queued.
        if (watched[1].revents != 0)
            return;
        if (watched[0].revents != 0) {
            Due item;
            // The buffer is large enough for any UDP datagram, and it is shrunk to the received
            // size afterwards.
            item.data.resize(65536);
            socklen_t length = sizeof item.to;
            const ssize_t size = ::recvfrom(m_fd, item.data.data(), item.data.size(), 0, reinterpret_cast<sockaddr*>(&item.to), &length);
            if (size >= 0) {
                // The counter counts even while answering is off, so a test can see that datagrams
                // reached a silent endpoint.
                ++m_received;
                item.data.resize(size_t(size));
                item.at = Clock::now() + m_delay;
                if (m_answering)
                    queue.push_back(std::move(item));
            }
        }
        // Every item gets the same delay, so the queue is already in due order and only its front
        // needs checking.
        while (!queue.empty() && queue.front().at <= Clock::now()) {
            const Due& item = queue.front();
            ::sendto(m_fd, item.data.data(), item.data.size(), 0, reinterpret_cast<const sockaddr*>(&item.to), sizeof item.to);
            queue.pop_front();
        }
    }
}

}
