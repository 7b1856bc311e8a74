/*
 * Opens the kernel's TUN device and creates the named interface on it with TUNSETIFF, then hands
 * the name the kernel used to setUpInterface for the address, MTU and link state; the returned
 * object owns the descriptor.
 */
#include "tun_interface.h"

#include "interface_setup.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/if.h>
#include <linux/if_tun.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velmora::engine {

namespace {

std::string systemError(const char* what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

}

std::unique_ptr<TunInterface> TunInterface::create(const std::string& name, const Ipv4Prefix& address, int mtu, std::string& error)
{
    // IFNAMSIZ counts the terminating NUL, so a name of IFNAMSIZ characters or more is refused
    // before the kernel sees it.
    if (name.empty() || name.size() >= IFNAMSIZ) {
        error = "interface name \"" + name + "\" does not fit";
        return nullptr;
    }
    const int fd = ::open("/dev/net/tun", O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = systemError("opening /dev/net/tun");
        return nullptr;
    }
    ifreq request{};
    // IFF_NO_PI makes reads and writes carry bare IP packets, with no packet-information header in
    // front.
    request.ifr_flags = IFF_TUN | IFF_NO_PI;
    std::strncpy(request.ifr_name, name.c_str(), IFNAMSIZ - 1);
    if (::ioctl(fd, TUNSETIFF, &request) < 0) {
        error = systemError(("creating interface " + name).c_str());
        ::close(fd);
        return nullptr;
    }
    std::unique_ptr<TunInterface> tun(new TunInterface(fd, request.ifr_name));
    // On failure the unique_ptr closes the descriptor as it goes out of scope.
    if (!setUpInterface(tun->m_name, address, mtu, error))
        return nullptr;
    return tun;
}

TunInterface::~TunInterface()
{
    ::close(m_fd);
}

}
