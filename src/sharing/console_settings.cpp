/*
 * Builds the console's manual network values for each sharing method: fixed addresses on the
 * 192.168.137.x network for the plain method and WinNAT, or the tunnel's allocation for direct
 * sharing. It also turns a prefix length into a dotted mask and gives the view a map of the
 * fields.
 */
#include "sharing/console_settings.h"

#include <QStringList>

namespace velmora {

ConsoleSettings ConsoleSettings::icsValues(const QString& upstreamDns)
{
    ConsoleSettings s;
    // The console takes .10 and the host's .1 serves as both gateway and first DNS; the upstream
    // DNS is offered only as the second entry.
    s.address = QStringLiteral("192.168.137.10");
    s.gateway = QStringLiteral("192.168.137.1");
    s.mask = QStringLiteral("255.255.255.0");
    s.dns = QStringLiteral("192.168.137.1");
    s.dns2 = upstreamDns;
    return s;
}

ConsoleSettings ConsoleSettings::directValues(const ConsoleAllocation& allocation)
{
    ConsoleSettings s;
    s.address = allocation.address;
    s.gateway = allocation.gateway;
    s.mask = dottedMask(allocation.prefixLength);
    s.dns = allocation.dns;
    // Both DNS entries get the allocation's single DNS.
    s.dns2 = allocation.dns;
    return s;
}

ConsoleSettings ConsoleSettings::withDns(const QString& primary) const
{
    // Only the first DNS changes and the MTU is reset to kMtu; every other field keeps its value.
    ConsoleSettings copy = *this;
    copy.dns = primary;
    copy.mtu = kMtu;
    return copy;
}

QString ConsoleSettings::dottedMask(int prefixLength)
{
    const int bits = qBound(0, prefixLength, 32);
    // Zero is handled apart because shifting a 32-bit value by 32 is undefined. For 20: ~0 << 12
    // is 0xFFFFF000, which prints as 255.255.240.0.
    const quint32 mask = bits == 0 ? 0u : ~quint32(0) << (32 - bits);
    QStringList parts;
    for (int shift = 24; shift >= 0; shift -= 8)
        parts << QString::number((mask >> shift) & 0xff);
    return parts.join(QLatin1Char('.'));
}

QVariantMap ConsoleSettings::toVariant() const
{
    return {{QStringLiteral("address"), address}, {QStringLiteral("gateway"), gateway},
            {QStringLiteral("mask"), mask},       {QStringLiteral("dns"), dns},
            {QStringLiteral("dns2"), dns2},       {QStringLiteral("mtu"), mtu}};
}

}
