#pragma once
#include <QString>
#include <optional>

namespace velmora::devserver::ipv4 {

// Four dotted decimal octets 0..255, nothing else.
std::optional<quint32> parse(const QString& text);
QString text(quint32 address);
// "a.b.c.d/n" with n from 0 to 32: the network address (host bits cleared) and n.
std::optional<std::pair<quint32, int>> parsePrefix(const QString& text);
inline quint32 mask(int prefixLength)
{
    return prefixLength <= 0 ? 0u : 0xFFFFFFFFu << (32 - prefixLength);
}

}
