#pragma once
#include "sharing/direct_sharing.h"
#include "sharing/interface_snapshot.h"
#include "tunnel/command_result.h"

#include <QString>
#include <optional>

namespace velmora::directReaders {

// The first trimmed line that is neither empty nor a JSON line, cut to 160 characters and
// "…"; "پاسخی از ویندوز نیامد" when there is none.
QString shortErrorText(const QString& output);
// The settings from before of a set-up that succeeded (exit 0 and a last JSON line whose
// "Ok" is true); none when it failed.
std::optional<InterfaceSnapshot> setUpSnapshot(const CommandResult& result);
// The last trimmed line of the output: where the scripts print their marker word.
QString markerLine(const QString& output);
// The marker is "ok".
bool tearDownComplete(const CommandResult& result);
// The marker "ok", "needs-enable" or "down"; anything else (a "failed …" line) is failed.
RoutedHealth health(const CommandResult& result);

}
