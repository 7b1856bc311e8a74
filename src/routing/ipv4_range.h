#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <optional>

namespace velmora {

// A block of IPv4 addresses, first and last inclusive.
struct Ipv4Range
{
    quint32 first = 0;
    quint32 last = 0;

    // "a.b.c.d/n": exactly one "/", four decimal octets 0..255 and a length 0..32. The range
    // starts at the address with its host bits cleared. Anything else is none.
    static std::optional<Ipv4Range> fromPrefix(const QString& prefix);

    // Sorted by first address, with overlapping and adjacent ranges joined.
    static QList<Ipv4Range> merged(QList<Ipv4Range> ranges);
    // The ranges with `cut` taken out; each range stays, shrinks, splits in two or goes.
    static QList<Ipv4Range> without(const QList<Ipv4Range>& ranges, const Ipv4Range& cut);
    // The fewest CIDR blocks that cover exactly this range, in address order.
    QStringList cidrBlocks() const;

    bool operator==(const Ipv4Range&) const = default;
};

// Four decimal octets 0..255 separated by "." and nothing else.
std::optional<quint32> parseDottedIPv4(const QString& text);
QString dottedIPv4(quint32 address);

// False for addresses that are never reached through a public default route: this network,
// private, shared (carrier-grade NAT), loopback, link-local, multicast and reserved; also
// false for anything that is not a dotted IPv4 address, a host name included.
bool isPublicIPv4(const QString& text);

}
