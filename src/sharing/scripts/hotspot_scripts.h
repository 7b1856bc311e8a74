#pragma once
#include <QString>

namespace velmora {

// The PowerShell texts of the Mobile Hotspot, all through the Windows Runtime tethering
// manager. They take no outside values.
namespace hotspotScripts {

// The lines every hotspot script carries: the Windows Runtime types, Wait-Tethering,
// Find-TunnelProfile and Any-Manager.
QString prelude();
// Prints the hotspot's operational state in lower case, or "unavailable".
QString state();
// The hotspot made from the tunnel's own network profile; prints "Ssid", "Pass" and
// "Adapter" as one JSON line.
QString tunnelProfileStart();
// The last resort: the hotspot from any profile, then the tunnel made the ICS public side.
QString icsWayStart();
// The hotspot off, every ICS sharing cleared, 192.168.137.1 and .2 removed; prints "ok".
QString stop();

}

}
