#pragma once
#include "sharing/sharing_types.h"
#include "tunnel/command_result.h"

#include <QList>
#include <QString>
#include <optional>

namespace velmora::icsReaders {

// The adapter listing: one object reads as a list of one; the tunnel itself is left out;
// a failed run or unreadable output gives the empty list.
QList<ShareableAdapter> adapters(const CommandResult& result);
// The trimmed output is "yes".
bool sharedPublic(const CommandResult& result);
// The private side while the tunnel is public; none otherwise or when unreadable.
std::optional<IcsStatus> status(const CommandResult& result);
// The owner of the DHCP port; none when empty or the shared service host ("svchost").
std::optional<QString> dhcpOwner(const CommandResult& result);
// The trimmed output is "up".
bool tunnelUp(const CommandResult& result);
// The output contains "ok".
bool saysOk(const CommandResult& result);
// The first trimmed line that is neither empty nor "ok"; empty when there is none.
QString shortErrorText(const QString& output);

}
