#pragma once
#include "sharing/sharing_types.h"
#include "tunnel/command_result.h"

#include <QString>
#include <optional>

namespace velmora::hotspotReaders {

// The state script's trimmed output: "on"; "off", "intransition" or "unknown" read as off;
// anything else (also "unavailable") as unavailable.
HotspotState state(const CommandResult& result);
// The user's text for a start that failed, by the first marker the output contains:
// "tunnel-down", "tunnel-not-shareable", "tunnel-profile-pending", "start-failed"; else
// the general text. The last two carry the short ICS error text.
QString errorText(const QString& output);
// The trimmed output as the JSON object of a started hotspot; none when it is not one. An
// empty or absent "Adapter" is none.
std::optional<HotspotInfo> info(const QString& output);

}
