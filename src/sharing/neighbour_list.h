#pragma once
#include "sharing/console_kind.h"

#include <QList>
#include <QString>
#include <optional>

namespace velmora::neighbourList {

// The neighbours of an `arp -a -N <gateway>` listing, in the order printed; broadcast,
// multicast, reserved and group addresses are left out.
QList<DetectedConsole> readArpTable(const QString& text);
// The same records from the kernel's neighbour table (`ip -4 neigh show`).
QList<DetectedConsole> readKernelTable(const QString& text);
// Whether a neighbour can be a console at all (the rules both readers apply).
bool isUnicastNeighbour(const QString& address, const QString& mac);
// The neighbour at the expected address; else the first of a known kind; else the first.
std::optional<DetectedConsole> pick(const QList<DetectedConsole>& neighbours,
                                    const std::optional<QString>& expectedAddress);

}
