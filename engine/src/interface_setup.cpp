/*
 * Configures an existing interface in two ways. ioctl calls on a datagram socket set the MTU,
 * raise the up and running flags and read the interface index. A netlink route message then adds
 * the IPv4 address with its prefix length to that index. The first failing step stops the rest and
 * leaves its system error text in error.
 */
#include "interface_setup.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <linux/if.h>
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

// The address and its prefix length in one step, so the address never shows with
// another prefix; it is set last, since its appearance tells the client the tunnel is up.
bool addAddress(unsigned index, const Ipv4Prefix& address, std::string& error)
{
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0) {
        error = systemError("netlink socket");
        return false;
    }
    struct
    {
        nlmsghdr header;
        ifaddrmsg message;
        char attributes[64];
    } request{};
    // The message is built in place: a header, an ifaddrmsg, and two attributes of 8 bytes each,
    // which fit in the 64 spare bytes.
    request.header.nlmsg_len = NLMSG_LENGTH(sizeof(ifaddrmsg));
    request.header.nlmsg_type = RTM_NEWADDR;
    // NLM_F_ACK asks for an answer even on success; NLM_F_EXCL makes the request fail when the
    // address already exists.
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_ACK | NLM_F_CREATE | NLM_F_EXCL;
    request.header.nlmsg_seq = 1;
    request.message.ifa_family = AF_INET;
    request.message.ifa_prefixlen = uint8_t(address.length);
    request.message.ifa_index = index;
    const uint32_t network = htonl(address.address);
    // Both attributes carry the same address, and each starts at the aligned end of the message so
    // far.
    for (const unsigned short type : {IFA_LOCAL, IFA_ADDRESS}) {
        auto* attribute = reinterpret_cast<rtattr*>(reinterpret_cast<char*>(&request) + NLMSG_ALIGN(request.header.nlmsg_len));
        attribute->rta_type = type;
        attribute->rta_len = RTA_LENGTH(sizeof network);
        std::memcpy(RTA_DATA(attribute), &network, sizeof network);
        request.header.nlmsg_len = NLMSG_ALIGN(request.header.nlmsg_len) + RTA_ALIGN(attribute->rta_len);
    }
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    bool ok = ::sendto(fd, &request, request.header.nlmsg_len, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) >= 0;
    if (!ok)
        error = systemError("setting the address");
    char answer[512];
    timeval patience{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    const ssize_t size = ok ? ::recv(fd, answer, sizeof answer, 0) : -1;
    // Expiry of the 2-second receive limit, or an answer too short to hold an nlmsgerr, counts as
    // failure.
    if (ok && size < ssize_t(NLMSG_LENGTH(sizeof(nlmsgerr)))) {
        error = systemError("setting the address (no answer)");
        ok = false;
    } else if (ok) {
        const auto* reply = reinterpret_cast<const nlmsghdr*>(answer);
        const auto* result = static_cast<const nlmsgerr*>(NLMSG_DATA(reply));
        // The kernel reports a negative errno; negating it lets systemError print the matching
        // text.
        if (reply->nlmsg_type == NLMSG_ERROR && result->error != 0) {
            errno = -result->error;
            error = systemError("setting the address");
            ok = false;
        }
    }
    ::close(fd);
    return ok;
}

}

bool setUpInterface(const std::string& name, const Ipv4Prefix& address, int mtu, std::string& error)
{
    const int control = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (control < 0) {
        error = systemError("socket");
        return false;
    }
    ifreq request{};
    std::strncpy(request.ifr_name, name.c_str(), IFNAMSIZ - 1);
    bool ok = true;
    // Each step runs only while no earlier step has failed, so error keeps the first failure.
    const auto step = [&](unsigned long operation, const char* what) {
        if (ok && ::ioctl(control, operation, &request) < 0) {
            error = systemError(what);
            ok = false;
        }
    };
    // ifr_mtu, ifr_flags and ifr_ifindex share one union in ifreq, so the MTU has to be set before
    // SIOCGIFFLAGS overwrites that storage.
    request.ifr_mtu = mtu;
    step(SIOCSIFMTU, "setting the MTU");
    step(SIOCGIFFLAGS, "reading the interface flags");
    request.ifr_flags |= IFF_UP | IFF_RUNNING;
    step(SIOCSIFFLAGS, "bringing the interface up");
    step(SIOCGIFINDEX, "reading the interface index");
    ::close(control);
    return ok && addAddress(unsigned(request.ifr_ifindex), address, error);
}


}
