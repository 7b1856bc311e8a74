#include "platform/route_change_watch.h"

#include <QMetaObject>

#include <winsock2.h>
#include <ws2ipdef.h>
#include <iphlpapi.h>

namespace velmora::platform {

namespace {

// The IP helper calls back on threads of its own; each call is handed to the event loop.
// Cancelling a notification waits for a callback that is running, so none outlives the watch.
class WindowsRouteChangeWatch : public RouteChangeWatch
{
public:
    WindowsRouteChangeWatch()
    {
        NotifyRouteChange2(AF_INET, &WindowsRouteChangeWatch::onRoute, this, FALSE, &m_routes);
        NotifyIpInterfaceChange(AF_INET, &WindowsRouteChangeWatch::onInterface, this, FALSE, &m_interfaces);
        NotifyUnicastIpAddressChange(AF_INET, &WindowsRouteChangeWatch::onAddress, this, FALSE, &m_addresses);
    }

    ~WindowsRouteChangeWatch() override
    {
        for (HANDLE handle : {m_routes, m_interfaces, m_addresses})
            if (handle)
                CancelMibChangeNotify2(handle);
    }

private:
    void post()
    {
        QMetaObject::invokeMethod(this, [this] { Q_EMIT changed(); }, Qt::QueuedConnection);
    }

    static void WINAPI onRoute(PVOID context, PMIB_IPFORWARD_ROW2 row, MIB_NOTIFICATION_TYPE)
    {
        // Only default routes: the tunnel's own host routes come and go all the time.
        if (row && row->DestinationPrefix.PrefixLength == 0)
            static_cast<WindowsRouteChangeWatch*>(context)->post();
    }

    static void WINAPI onInterface(PVOID context, PMIB_IPINTERFACE_ROW, MIB_NOTIFICATION_TYPE)
    {
        static_cast<WindowsRouteChangeWatch*>(context)->post();
    }

    static void WINAPI onAddress(PVOID context, PMIB_UNICASTIPADDRESS_ROW, MIB_NOTIFICATION_TYPE)
    {
        static_cast<WindowsRouteChangeWatch*>(context)->post();
    }

    HANDLE m_routes = nullptr;
    HANDLE m_interfaces = nullptr;
    HANDLE m_addresses = nullptr;
};

}

std::unique_ptr<RouteChangeWatch> RouteChangeWatch::start()
{
    return std::make_unique<WindowsRouteChangeWatch>();
}

}
