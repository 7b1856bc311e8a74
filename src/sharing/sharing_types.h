#pragma once
#include "sharing/console_settings.h"

#include <QString>
#include <optional>

namespace velmora {

// The mode tab: an Ethernet cable or the Mobile Hotspot.
enum class SharingMode { cable, wifi };

enum class HotspotState { on, off, unavailable };

// A network adapter the console can be plugged into. Two adapters are the same adapter
// when their names are equal.
struct ShareableAdapter
{
    QString name;        // the connection name
    QString description; // the device name
    bool up = false;     // connected

    bool operator==(const ShareableAdapter&) const = default;
};

// The Mobile Hotspot's network, read back from the system.
struct HotspotInfo
{
    QString ssid;
    QString passphrase;
    std::optional<QString> adapter; // the adapter that carries the hotspot's network

    bool operator==(const HotspotInfo&) const = default;
};

// The private side of plain sharing while the tunnel is its public side.
struct IcsStatus
{
    QString privateName;
    bool up = false;

    bool operator==(const IcsStatus&) const = default;
};

// The sharing that runs now, published process-wide. Plain cable sharing has no flag set.
struct SharingState
{
    bool hotspot = false;
    bool direct = false;
    bool winnat = false;
    std::optional<HotspotInfo> hotspotInfo;
    std::optional<ConsoleSettings> settings;
    std::optional<QString> adapter;

    bool isPlain() const { return !hotspot && !direct && !winnat; }
    bool operator==(const SharingState&) const = default;
};

}
