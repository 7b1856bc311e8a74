#include "platform/address_watch.h"

#include <QMetaObject>

#include <winsock2.h>
#include <ws2ipdef.h>
#include <iphlpapi.h>

namespace velmora::platform {

namespace {

// The IP helper calls back on a thread of its own; each call is handed to the event loop.
// Cancelling the notification waits for a callback that is running, so none outlives the
// watch.
class WindowsAddressWatch : public AddressWatch
{
public:
    WindowsAddressWatch()
    {
        if (NotifyUnicastIpAddressChange(AF_UNSPEC, &WindowsAddressWatch::onAddress, this, FALSE, &m_handle) != NO_ERROR)
            m_handle = nullptr;
    }

    ~WindowsAddressWatch() override
    {
        if (m_handle)
            CancelMibChangeNotify2(m_handle);
    }

private:
    static void WINAPI onAddress(PVOID context, PMIB_UNICASTIPADDRESS_ROW, MIB_NOTIFICATION_TYPE type)
    {
        // A new address, or one that has finished its duplicate check and became usable.
        if (type != MibAddInstance && type != MibParameterNotification)
            return;
        auto* watch = static_cast<WindowsAddressWatch*>(context);
        QMetaObject::invokeMethod(watch, [watch] { Q_EMIT watch->added(); }, Qt::QueuedConnection);
    }

    HANDLE m_handle = nullptr;
};

}

std::unique_ptr<AddressWatch> AddressWatch::start()
{
    return std::make_unique<WindowsAddressWatch>();
}

}
