#include "ipv4.h"

#include <QStringList>

namespace velmora::devserver::ipv4 {

std::optional<quint32> parse(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return std::nullopt;
    quint32 address = 0;
    for (const QString& part : parts) {
        // Each octet must be one to three digits. Signs, spaces and empty parts are rejected, and
        // "300" fails the 255 check.
        if (part.isEmpty() || part.size() > 3)
            return std::nullopt;
        for (QChar c : part)
            if (c < u'0' || c > u'9')
                return std::nullopt;
        const int value = part.toInt();
        if (value > 255)
            return std::nullopt;
        // Octets are shifted in from the left, so the first text part ends up in the top byte.
        address = (address << 8) | quint32(value);
    }
    return address;
}

QString text(quint32 address)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(address >> 24)
        .arg((address >> 16) & 0xFF)
        .arg((address >> 8) & 0xFF)
        .arg(address & 0xFF);
}

std::optional<std::pair<quint32, int>> parsePrefix(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('/'));
    if (parts.size() != 2)
        return std::nullopt;
    const auto address = parse(parts[0]);
    bool ok = false;
    const int length = parts[1].toInt(&ok);
    if (!address || !ok || length < 0 || length > 32)
        return std::nullopt;
    return std::make_pair(*address & mask(length), length);
}

}
