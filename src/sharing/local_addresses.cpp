/*
 * Reads the system's interfaces through QNetworkInterface: one function lists every IPv4 address,
 * and the other lists the names of all non-loopback interfaces. Both return no value when Qt
 * reports no interfaces at all, which keeps a failed read apart from an empty list.
 */
#include "sharing/local_addresses.h"

#include <QHostAddress>
#include <QNetworkInterface>

namespace velmora {

std::optional<QStringList> localIpv4Addresses()
{
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    // An empty interface list is taken as a failed read, so callers get nullopt rather than an
    // empty list.
    if (interfaces.isEmpty())
        return std::nullopt;
    QStringList addresses;
    for (const QNetworkInterface& interface : interfaces)
        for (const QNetworkAddressEntry& entry : interface.addressEntries())
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                addresses << entry.ip().toString();
    return addresses;
}

std::optional<QStringList> ordinaryInterfaceNames()
{
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    if (interfaces.isEmpty())
        return std::nullopt;
    QStringList names;
    for (const QNetworkInterface& interface : interfaces)
        if (!(interface.flags() & QNetworkInterface::IsLoopBack))
            names << interface.humanReadableName();
    return names;
}

}
