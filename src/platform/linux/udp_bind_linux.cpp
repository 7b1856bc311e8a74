/*
 * Opens a non-blocking IPv4 UDP socket with SO_REUSEADDR and binds it to a host-order address and
 * port. On failure it reports errno with its text instead of a descriptor.
 */
#include "platform/udp_bind.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velmora::platform {

namespace {

UdpBindOutcome failure(int code)
{
    UdpBindOutcome outcome;
    outcome.errorCode = code;
    outcome.errorText = std::strerror(code);
    return outcome;
}

}

UdpBindOutcome bindUdpIPv4(std::uint32_t address, std::uint16_t port)
{
    // SOCK_CLOEXEC keeps the descriptor out of started programs.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return failure(errno);
    const int on = 1;
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
        // errno is saved before close, which may overwrite it.
        const int code = errno;
        ::close(fd);
        return failure(code);
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    // Address and port arrive in host order and are converted to network order here.
    local.sin_addr.s_addr = htonl(address);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        const int code = errno;
        ::close(fd);
        return failure(code);
    }
    UdpBindOutcome outcome;
    outcome.descriptor = fd;
    return outcome;
}

void closeUdpSocket(std::intptr_t descriptor)
{
    if (descriptor >= 0)
        ::close(int(descriptor));
}

bool isAddressNotAvailable(int errorCode)
{
    return errorCode == EADDRNOTAVAIL;
}

bool isAddressInUse(int errorCode)
{
    return errorCode == EADDRINUSE;
}

}
