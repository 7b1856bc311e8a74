/*
 * Resolves the endpoint to IPv4 and connects a non-blocking UDP socket to the first address
 * getaddrinfo returns. Failures set error and return -1, and the address list is freed on every
 * path.
 */
#include "endpoint_socket.h"

#include <cstring>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velmora::engine {

int openEndpointSocket(const std::string& host, unsigned port, std::string& error)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    // The port is passed as a numeric service string, e.g. 51820 becomes "51820".
    const int resolved = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (resolved != 0 || !found) {
        error = "endpoint " + host + " not resolved: " + ::gai_strerror(resolved);
        return -1;
    }
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0 || ::connect(fd, found->ai_addr, found->ai_addrlen) < 0) {
        error = "endpoint socket: " + std::string(std::strerror(errno));
        if (fd >= 0)
            ::close(fd);
        ::freeaddrinfo(found);
        return -1;
    }
    ::freeaddrinfo(found);
    return fd;
}

}
