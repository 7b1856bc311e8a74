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
// The trimmed output ends with "ok".
bool tearDownComplete(const CommandResult& result);
RoutedHealth health(const CommandResult& result);

}
