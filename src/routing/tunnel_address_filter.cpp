/*
 * Checks one dotted IPv4 text in three stages: strict parsing of the octets, range rules on the
 * first two octets, then a plain text comparison with the endpoint.
 */
#include "routing/tunnel_address_filter.h"

#include <algorithm>

namespace velmora {

bool isTunnelableAddress(const QString& text, const std::optional<QString>& endpointAddress)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    int octets[4];
    for (int i = 0; i < 4; ++i) {
        const QString& part = parts.at(i);
        bool number = false;
        // The check below allows only ASCII digits, so signs, spaces and other characters that
        // toInt might accept are refused.
        octets[i] = part.toInt(&number);
        // A leading zero is refused: some tools read "051" as octal, another address.
        if (part.isEmpty() || part.size() > 3 || !number || octets[i] < 0 || octets[i] > 255
            || (part.size() > 1 && part.front() == QLatin1Char('0'))
            || !std::all_of(part.begin(), part.end(), [](QChar c) { return c.isDigit() && c.unicode() < 128; }))
            return false;
    }
    const int a = octets[0];
    const int b = octets[1];
    if (a == 0 || a == 10 || a == 127 || a > 223)
        return false;
    if ((a == 192 && b == 168) || (a == 172 && b >= 16 && b <= 31) || (a == 169 && b == 254))
        return false;
    // The endpoint must match as exact text; no other form of the same address is compared.
    return !endpointAddress || text != *endpointAddress;
}

}
