#pragma once
// What the Linux sharing methods ask of the kernel readers' lists, and how they spell the
// tools' arguments: one copy for every method.
#include "sharing/interface_snapshot.h"
#include "sharing/kernel_readers.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace velmora::linkLookups {

// Argument lists are made outside the coroutines: this compiler mis-builds braced lists and
// records inside them.
template <typename... Parts>
QStringList args(const Parts&... parts)
{
    QStringList list;
    (list << ... << QString(parts));
    return list;
}

// A link's forwarding switch; a dot in the link's name stays inside the slash-separated key.
inline QString forwardingKey(const QString& link)
{
    return QStringLiteral("net/ipv4/conf/") + link + QStringLiteral("/forwarding");
}

inline std::optional<kernelReaders::Link> linkNamed(const QList<kernelReaders::Link>& links, const QString& name)
{
    for (const kernelReaders::Link& link : links)
        if (link.name == name)
            return link;
    return std::nullopt;
}

// The links that hold the address, each once.
inline QStringList holdersOf(const QList<kernelReaders::LinkAddress>& addresses, const QString& address)
{
    QStringList holders;
    for (const kernelReaders::LinkAddress& held : addresses)
        if (held.address == address && !holders.contains(held.link))
            holders << held.link;
    return holders;
}

// Whether the adapter has an address from DHCP.
inline bool dynamicOn(const QList<kernelReaders::LinkAddress>& addresses, const QString& adapter)
{
    for (const kernelReaders::LinkAddress& held : addresses)
        if (held.link == adapter && held.dynamic)
            return true;
    return false;
}

// The adapter's state before sharing, in the words the Windows snapshot uses.
inline InterfaceSnapshot snapshotOf(bool forwarding, int mtu, bool dhcp)
{
    const QString enabled = QStringLiteral("Enabled");
    const QString disabled = QStringLiteral("Disabled");
    return InterfaceSnapshot{forwarding ? enabled : disabled, mtu, dhcp ? enabled : disabled};
}

// Why the tunnel cannot be shared on the console network: a tunnel address inside
// 192.168.137.0/24 would give the kernel two routes for that network, and the console's
// answers would go into the tunnel. None when there is no such address.
inline std::optional<QString> clashWithConsoleNetwork(const QList<kernelReaders::LinkAddress>& tunnel)
{
    for (const kernelReaders::LinkAddress& held : tunnel)
        if (held.address.startsWith(QLatin1String("192.168.137.")))
            return QStringLiteral("نشانیِ تونل (") + held.address + QStringLiteral(") در شبکهی کنسول (192.168.137.0/24) است");
    return std::nullopt;
}

inline QString firstLine(const QString& output)
{
    for (const QString& line : output.split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            return line.trimmed();
    return QString();
}

}
