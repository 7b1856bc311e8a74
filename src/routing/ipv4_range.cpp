/*
 * Parses and prints dotted IPv4 addresses as 32-bit values with the first octet in the high byte,
 * and tells public addresses from the rest. It also works on inclusive ranges: it builds one from
 * a prefix, merges and cuts lists of them, and splits one back into CIDR blocks. The range code
 * computes sizes in 64 bits so that 2^32 and last + 1 do not wrap.
 */
#include "routing/ipv4_range.h"

#include <algorithm>

namespace velmora {

namespace {

// A decimal number of one to `maxDigits` ASCII digits.
std::optional<int> smallNumber(QStringView text, int maxDigits)
{
    // The digit limit bounds the value (999 for three digits, 99 for two), so the int never
    // overflows. Leading zeros such as "010" read as decimal 10.
    if (text.isEmpty() || text.size() > maxDigits)
        return std::nullopt;
    int value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

}

std::optional<quint32> parseDottedIPv4(const QString& text)
{
    const QList<QStringView> parts = QStringView(text).split(u'.');
    if (parts.size() != 4)
        return std::nullopt;
    quint32 address = 0;
    for (const QStringView part : parts) {
        const auto octet = smallNumber(part, 3);
        if (!octet || *octet > 255)
            return std::nullopt;
        address = (address << 8) | quint32(*octet);
    }
    return address;
}

QString dottedIPv4(quint32 address)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(address >> 24)
        .arg((address >> 16) & 0xFF)
        .arg((address >> 8) & 0xFF)
        .arg(address & 0xFF);
}

bool isPublicIPv4(const QString& text)
{
    const auto address = parseDottedIPv4(text);
    if (!address)
        return false;
    const quint32 a = *address >> 24;
    const quint32 b = (*address >> 16) & 0xFF;
    // The first octet alone rules out 0/8, 10/8, 127/8 and everything from 224 up. The checks
    // below also need the second octet: 172.16/12, 192.168/16, 169.254/16 and 100.64/10.
    if (a == 0 || a == 10 || a == 127 || a >= 224)
        return false;
    if (a == 172 && b >= 16 && b <= 31)
        return false;
    if (a == 192 && b == 168)
        return false;
    if (a == 169 && b == 254)
        return false;
    if (a == 100 && b >= 64 && b <= 127)
        return false;
    return true;
}

std::optional<Ipv4Range> Ipv4Range::fromPrefix(const QString& prefix)
{
    if (prefix.count(u'/') != 1)
        return std::nullopt;
    const qsizetype slash = prefix.indexOf(u'/');
    const auto address = parseDottedIPv4(prefix.left(slash));
    const auto length = smallNumber(QStringView(prefix).mid(slash + 1), 2);
    if (!address || !length || *length > 32)
        return std::nullopt;
    const quint64 size = quint64(1) << (32 - *length);
    const quint32 first = quint32(*address & ~(size - 1));
    return Ipv4Range{first, quint32(first + size - 1)};
}

QList<Ipv4Range> Ipv4Range::merged(QList<Ipv4Range> ranges)
{
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const Ipv4Range& x, const Ipv4Range& y) { return x.first < y.first; });
    QList<Ipv4Range> out;
    for (const Ipv4Range& range : ranges) {
        if (out.isEmpty() || quint64(range.first) > quint64(out.last().last) + 1)
            out.append(range);
        else
            out.last().last = std::max(out.last().last, range.last);
    }
    return out;
}

QList<Ipv4Range> Ipv4Range::without(const QList<Ipv4Range>& ranges, const Ipv4Range& cut)
{
    QList<Ipv4Range> out;
    for (const Ipv4Range& range : ranges) {
        // A range that cut does not touch is kept whole. Otherwise each nonempty side left of or
        // right of cut stays. The guards also keep cut.first - 1 and cut.last + 1 from wrapping.
        if (cut.last < range.first || cut.first > range.last) {
            out.append(range);
            continue;
        }
        if (cut.first > range.first)
            out.append({range.first, cut.first - 1});
        if (cut.last < range.last)
            out.append({cut.last + 1, range.last});
    }
    return out;
}

QStringList Ipv4Range::cidrBlocks() const
{
    QStringList blocks;
    quint64 a = first;
    const quint64 e = last;
    while (a <= e) {
        // The largest block aligned at a (2^32 at address 0) that does not pass e.
        quint64 size = a == 0 ? (quint64(1) << 32) : (a & (~a + 1));
        while (a + size - 1 > e)
            size >>= 1;
        int log2 = 0;
        // log2 of the power-of-two size; the prefix length is 32 minus it.
        while ((quint64(1) << log2) < size)
            ++log2;
        blocks.append(dottedIPv4(quint32(a)) + QLatin1Char('/') + QString::number(32 - log2));
        a += size;
    }
    return blocks;
}

}
