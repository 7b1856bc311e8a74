/*
 * Watches the kernel's route netlink groups for IPv4 and IPv6 address changes and emits added when
 * a batch of messages includes a new address. A Qt socket notifier on the event loop triggers the
 * reads. When the socket cannot be opened, no notifier is made and the watch stays silent.
 */
#include "platform/address_watch.h"
#include "platform/linux/route_netlink.h"

#include <QSocketNotifier>
#include <cerrno>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velmora::platform {

namespace {

class NetlinkAddressWatch : public AddressWatch
{
public:
    NetlinkAddressWatch()
    {
        m_socket = openRouteNetlink(RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR);
        if (m_socket < 0)
            return;
        m_notifier = new QSocketNotifier(m_socket, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] { readAll(); });
    }

    ~NetlinkAddressWatch() override
    {
        // The notifier is deleted before its descriptor is closed.
        delete m_notifier;
        if (m_socket >= 0)
            ::close(m_socket);
    }

private:
    void readAll()
    {
        alignas(nlmsghdr) char buffer[8192];
        bool came = false;
        // Every queued datagram is drained in one activation, so a burst of messages gives at most
        // one added signal.
        for (;;) {
            const ssize_t length = ::recv(m_socket, buffer, sizeof buffer, 0);
            if (length < 0 && errno == ENOBUFS) {
                came = true; // messages were lost: one of them may have been ours
                continue;
            }
            if (length <= 0)
                break;
            int left = int(length);
            // NLMSG_OK and NLMSG_NEXT walk the messages packed into one datagram. Address removals
            // and other message types do not set came.
            for (auto* header = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(header, left);
                 header = NLMSG_NEXT(header, left))
                came = came || header->nlmsg_type == RTM_NEWADDR;
        }
        if (came)
            Q_EMIT added();
    }

    int m_socket = -1;
    QSocketNotifier* m_notifier = nullptr;
};

}

std::unique_ptr<AddressWatch> AddressWatch::start()
{
    return std::make_unique<NetlinkAddressWatch>();
}

}
