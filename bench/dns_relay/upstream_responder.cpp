/*
 * Answers DNS queries on a loopback UDP port from its own thread: the constructor binds and starts
 * the thread, serve rewrites each query in place into an answer and sends it back, and the
 * destructor sets the stop flag the thread checks between receives, then joins it.
 */
#include "upstream_responder.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <pthread.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

UpstreamResponder::UpstreamResponder()
{
    m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
        throw std::runtime_error("upstream responder: cannot bind");
    // Bound to port 0, so the kernel's choice is read back here.
    socklen_t length = sizeof local;
    ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&local), &length);
    m_port = ntohs(local.sin_port);
    timeval wake{0, 100000}; // look at the stop flag ten times a second
    ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &wake, sizeof wake);
    int buffer = 4 << 20;
    ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    m_thread = std::thread([this] {
        pthread_setname_np(pthread_self(), "upstream");
        serve();
    });
}

UpstreamResponder::~UpstreamResponder()
{
    m_stop = true;
    // May take up to the 100 ms receive timeout; the socket closes only after the thread has
    // stopped using it.
    m_thread.join();
    ::close(m_fd);
}

void UpstreamResponder::serve()
{
    unsigned char packet[1500];
    while (!m_stop) {
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        // At most 512 bytes are read, so the appended record always fits the 1500-byte buffer; a
        // timeout returns -1 and, like anything shorter than a DNS header, loops again.
        const ssize_t size = ::recvfrom(m_fd, packet, 512, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (size < 12)
            continue;
        // The query turned into an answer: flags, one answer record pointing at the question.
        packet[2] = 0x81;
        packet[3] = 0x80;
        packet[6] = 0;
        packet[7] = 1;
        const unsigned char record[] = {0xC0, 0x0C, 0, 1, 0, 1, 0, 0, 0, 60, 0, 4, 203, 0, 113, 10};
        std::memcpy(packet + size, record, sizeof record);
        ::sendto(m_fd, packet, size_t(size) + sizeof record, 0, reinterpret_cast<sockaddr*>(&from), fromLength);
        ++m_answered;
    }
}
