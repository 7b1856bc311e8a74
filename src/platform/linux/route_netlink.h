#pragma once
#include <cstdint>
#include <linux/netlink.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velmora::platform {

// A non-blocking rtnetlink socket that hears the given multicast groups; -1 when the kernel
// refuses it.
inline int openRouteNetlink(std::uint32_t groups)
{
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (fd < 0)
        return -1;
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = groups;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}
