#include "platform/route_change_watch.h"
#include "platform/linux/route_netlink.h"

#include <QSocketNotifier>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velmora::platform {

namespace {

// Whether one netlink message can move the default route: a default route itself, a link
// going up or down, an IPv4 address coming or going. The tunnel's own host routes are not.
bool mayMoveDefaultRoute(const nlmsghdr* header)
{
    switch (header->nlmsg_type) {
    case RTM_NEWROUTE:
    case RTM_DELROUTE: {
        if (header->nlmsg_len < NLMSG_LENGTH(sizeof(rtmsg)))
            return false;
        const auto* route = static_cast<const rtmsg*>(NLMSG_DATA(header));
        return route->rtm_family == AF_INET && route->rtm_dst_len == 0 && route->rtm_table == RT_TABLE_MAIN;
    }
    case RTM_NEWLINK:
    case RTM_DELLINK:
    case RTM_NEWADDR:
    case RTM_DELADDR:
        return true;
    default:
        return false;
    }
}

class NetlinkRouteChangeWatch : public RouteChangeWatch
{
public:
    NetlinkRouteChangeWatch()
    {
        m_socket = openRouteNetlink(RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV4_ROUTE);
        if (m_socket < 0)
            return;
        m_notifier = new QSocketNotifier(m_socket, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] { readAll(); });
    }

    ~NetlinkRouteChangeWatch() override
    {
        delete m_notifier;
        if (m_socket >= 0)
            ::close(m_socket);
    }

private:
    void readAll()
    {
        alignas(nlmsghdr) char buffer[16384];
        bool relevant = false;
        for (;;) {
            const ssize_t length = ::recv(m_socket, buffer, sizeof buffer, 0);
            if (length <= 0)
                break; // drained (or overrun: what was lost is covered by the reading below)
            int left = int(length);
            for (auto* header = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(header, left);
                 header = NLMSG_NEXT(header, left))
                relevant = relevant || mayMoveDefaultRoute(header);
        }
        if (relevant)
            Q_EMIT changed();
    }

    int m_socket = -1;
    QSocketNotifier* m_notifier = nullptr;
};

}

std::unique_ptr<RouteChangeWatch> RouteChangeWatch::start()
{
    return std::make_unique<NetlinkRouteChangeWatch>();
}

}
