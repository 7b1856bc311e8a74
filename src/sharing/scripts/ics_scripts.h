#pragma once
#include <QString>

namespace velmora {

// The PowerShell texts of the plain sharing method, the console's DNS address and the
// start-up clean-up. Adapter names, addresses and the program path enter only inside the
// scripts' single quotes with every apostrophe doubled; the texts are otherwise fixed.
namespace icsScripts {

// Removes a leftover NAT; prints "up" while the tunnel adapter has an IPv4 address, else "down".
QString leftoverTunnelCheck();
// Puts MTU 1500 back on every adapter that is up; prints "ok".
QString resetConsoleMtus();
// Every connection the sharing service knows, as compact JSON (Name, Desc, Up).
QString listAdapters();
// "yes" when the tunnel is the public side of the sharing, else "no".
QString tunnelSharedPublic();
// The private side while the tunnel is the public side, as compact JSON (Public, Private, Up).
QString icsStatus();
// The name of the service or process holding UDP port 67; nothing when it is free.
QString dhcpPortOwner();
// Shares the tunnel to the adapter (private side first), with one retry after restarting
// the sharing service; MTU 1384 on the adapter; prints "ok" on success.
QString startCableIcs(const QString& adapter);
// MTU 1500 back on the adapter; prints "ok".
QString stopCableIcs(const QString& adapter);
// Switches every sharing off; prints "ok".
QString disableAllIcs();
// Removes 192.168.137.2 wherever it is and the console DNS firewall rule; prints "ok".
QString removeConsoleDnsAddress();
// Puts the address on the adapter (taking it from adapters that are missing or down);
// prints "ok" when the adapter has it.
QString assignConsoleDnsAddress(const QString& address, const QString& adapter, bool skipAsSource);
// Lets the program receive DNS from the console network; prints "ok" when the rule exists.
QString openConsoleDnsFirewall(const QString& program);

}

}
