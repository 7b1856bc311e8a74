/*
 * Opens a NETLINK_ROUTE socket subscribed to the IPv4 and IPv6 interface-address groups. A thread
 * started by the constructor records the steady-clock time at which each address arrives in an
 * RTM_NEWADDR message, and appeared() reads those times under the same mutex the reader takes to
 * write them. If socket() or bind() fails, the descriptor stays -1, no thread starts and
 * appeared() finds nothing. The destructor stops and joins the reader before closing the
 * descriptor that the reader polls.
 */
#include "address_clock.h"

#include <arpa/inet.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velmora::bench {

namespace {

QString addressText(const ifaddrmsg* message, const rtattr* attribute)
{
    // The buffer is sized for the longest IPv6 text. A family other than IPv4 or IPv6, or a failed
    // conversion, gives an empty string, which read() skips.
    char text[INET6_ADDRSTRLEN] = {};
    const int family = message->ifa_family;
    if ((family != AF_INET && family != AF_INET6) || !inet_ntop(family, RTA_DATA(attribute), text, sizeof text))
        return {};
    return QString::fromLatin1(text);
}

}

AddressClock::AddressClock()
{
    m_socket = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (m_socket < 0)
        return;
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    local.nl_groups = RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR;
    if (::bind(m_socket, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        ::close(m_socket);
        m_socket = -1;
        return;
    }
    // The thread starts only after a successful bind, once every member it touches is set.
    m_thread = std::thread([this] { read(); });
}

AddressClock::~AddressClock()
{
    // The reader sees the flag within its 100 ms poll timeout, so the join waits about that long
    // at most.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_socket >= 0)
        ::close(m_socket);
}

std::optional<AddressClock::Clock::time_point> AddressClock::appeared(const QString& address) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_seen.constFind(address);
    if (found == m_seen.cend())
        return std::nullopt;
    return *found;
}

void AddressClock::read()
{
    // The buffer is aligned so that the first nlmsghdr can be read where it lies.
    alignas(nlmsghdr) char buffer[16384];
    while (!m_stop) {
        pollfd waiting{m_socket, POLLIN, 0};
        // The 100 ms timeout makes the loop check m_stop even when no notices come. Timeouts and
        // poll errors both just loop again.
        if (::poll(&waiting, 1, 100) <= 0)
            continue;
        const ssize_t length = ::recv(m_socket, buffer, sizeof buffer, 0);
        // The time is taken before parsing, so every address in one datagram gets the moment it
        // arrived.
        const auto now = Clock::now();
        if (length <= 0)
            continue;
        int left = int(length);
        for (auto* header = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(header, left); header = NLMSG_NEXT(header, left)) {
            if (header->nlmsg_type != RTM_NEWADDR)
                continue;
            const auto* message = static_cast<const ifaddrmsg*>(NLMSG_DATA(header));
            int attributesLeft = int(IFA_PAYLOAD(header));
            for (auto* attribute = IFA_RTA(message); RTA_OK(attribute, attributesLeft);
                 attribute = RTA_NEXT(attribute, attributesLeft)) {
                // Both attribute kinds are kept. When they differ, both addresses are stored with
                // the same time.
                if (attribute->rta_type != IFA_LOCAL && attribute->rta_type != IFA_ADDRESS)
                    continue;
                const QString text = addressText(message, attribute);
                if (text.isEmpty())
                    continue;
                std::lock_guard lock(m_mutex);
                // insert overwrites any earlier entry, so an address that is announced again keeps
                // its latest time.
                m_seen.insert(text, now);
            }
        }
    }
}

}
