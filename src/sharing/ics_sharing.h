#pragma once
#include "sharing/console_settings.h"
#include "sharing/sharing_types.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <optional>

namespace velmora {

// The plain cable method and what every method needs on the console side: the adapters,
// whether the tunnel is shared, the console's DNS address, the DHCP port's owner. One
// implementation per system. Every probe turns a failure into its empty answer; only
// startCableIcs raises (SharingError). Start and stop count themselves in
// sharingOperationsInFlight; startCableIcs publishes the sharing, stopCableIcs clears it.
class IcsSharing
{
public:
    virtual ~IcsSharing() = default;

    virtual QCoro::Task<QList<ShareableAdapter>> listAdapters() = 0;
    virtual QCoro::Task<bool> tunnelIsSharedPublic() = 0;
    virtual QCoro::Task<std::optional<IcsStatus>> icsStatus() = 0;
    virtual QCoro::Task<std::optional<QString>> dhcpPortOwner() = 0;
    virtual QCoro::Task<ConsoleSettings> startCableIcs(QString adapter, QString dns2 = QStringLiteral("1.1.1.1")) = 0;
    virtual QCoro::Task<> stopCableIcs(QString adapter) = 0;
    virtual QCoro::Task<bool> assignConsoleDnsAddress(QString address, QString adapter, bool skipAsSource) = 0;
    virtual QCoro::Task<bool> openConsoleDnsFirewall() = 0;
    virtual QCoro::Task<> removeConsoleDnsAddress() = 0;
    virtual QCoro::Task<> disableAllIcs() = 0;

    // Start-up clean-up: removes a leftover WinNAT and tells whether the tunnel adapter
    // still has an IPv4 address (a live tunnel).
    virtual QCoro::Task<bool> dropLeftoverNatAndCheckTunnel() = 0;
    // Start-up clean-up of sharing left over without a tunnel: console-side MTUs back to 1500.
    virtual QCoro::Task<> resetConsoleMtus() = 0;
    // Start-up clean-up: whether plain sharing of an earlier run is left to undo. Where the
    // method keeps an undo record, a record is enough, whatever the system still shows.
    virtual QCoro::Task<bool> sharingLeftBehind() { return tunnelIsSharedPublic(); }

    // After the connection was built again on a new tunnel adapter while plain sharing
    // stayed bound to it: puts back what sharing needs of the new adapter where the system
    // keeps that per adapter (Linux: its forwarding). Never raises.
    virtual QCoro::Task<> refitToNewTunnel(QString adapter)
    {
        Q_UNUSED(adapter);
        co_return;
    }

    // One line through the component's log sink with its prefix; nothing without a sink.
    virtual void log(const QString& text) = 0;
};

}
