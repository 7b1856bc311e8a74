#pragma once
#include <QString>

namespace velmora {

// What one look at the console adapter and the NAT's sessions found, before it is judged.
struct WinNatCheck
{
    enum class Kind { needsEnable, tunnelDown, down, sessions, failed };

    Kind kind = Kind::failed;
    // For `sessions`: console sessions that left with the tunnel's address, and sessions
    // towards destinations routed into the tunnel that left with another one.
    int good = 0;
    int bad = 0;
    QString via;    // the other address of the last bad session
    QString tunnel; // the tunnel adapter's first IPv4 address
    // For `failed`: the short error text.
    QString failure;

    bool operator==(const WinNatCheck&) const = default;
};

}
