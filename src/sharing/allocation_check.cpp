/*
 * Checks a backend console allocation before it is applied. Both addresses are parsed into 32-bit
 * values, the gateway and DNS texts must equal the fixed gateway, the prefix length must be in
 * range, and a numeric subnet check closes it.
 */
#include "sharing/allocation_check.h"

#include <QStringList>
#include <optional>

namespace velmora {

namespace {
const QString kGateway = QStringLiteral("10.66.0.1");

// Exactly four decimal parts of 0 to 255, each in its shortest spelling: "000" or "010"
// would compare as another text than the address it is, and some tools read a leading
// zero as octal.
std::optional<quint32> dottedIpv4(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return std::nullopt;
    quint32 value = 0;
    for (const QString& part : parts) {
        if (part.isEmpty() || part.size() > 3 || (part.size() > 1 && part.startsWith(QLatin1Char('0'))))
            return std::nullopt;
        for (const QChar c : part)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
        const uint byte = part.toUInt();
        if (byte > 255)
            return std::nullopt;
        // Each part shifts in as the next byte, so the first part ends up in the top eight bits.
        value = (value << 8) | byte;
    }
    return value;
}
}

bool isAcceptableAllocation(const ConsoleAllocation& allocation)
{
    // 1.
    const std::optional<quint32> address = dottedIpv4(allocation.address);
    const std::optional<quint32> gateway = dottedIpv4(allocation.gateway);
    if (!address || !gateway)
        return false;
    // 2-5.
    if (allocation.gateway != kGateway || allocation.dns != kGateway)
        return false;
    if (allocation.prefixLength < 16 || allocation.prefixLength > 24)
        return false;
    if (!allocation.address.startsWith(QLatin1String("10.66.")) || allocation.address == allocation.gateway)
        return false;
    // 6.
    const quint32 mask = ~quint32(0) << (32 - allocation.prefixLength);
    const quint32 host = *address & ~mask;
    // With prefix 24 the host is the last byte: 0 is the network address and 255 (~mask) is the
    // broadcast address, and both are refused.
    return (*address & mask) == (*gateway & mask) && host != 0 && host != ~mask;
}

}
