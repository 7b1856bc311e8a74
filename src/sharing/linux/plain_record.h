#pragma once
#include "sharing/interface_snapshot.h"

#include <QString>
#include <optional>

namespace velmora {

class SharingStateFile;

// The plain method's undo record on Linux, kept in the sharing state file beside direct's
// and WinNAT's: the console adapter, its settings from before, and the tunnel adapter's
// forwarding from before. Written before the first change and cleared after the undo, so
// that a stop, or the next start after a crash, puts back each interface's own values
// whatever the kernel's tables still hold.
struct PlainRecord
{
    QString adapter;
    InterfaceSnapshot snapshot;  // the adapter's forwarding, MTU and DHCP state
    bool tunnelForwarding = false;

    // The active record in the file; none when there is none or it is unreadable.
    static std::optional<PlainRecord> load(const SharingStateFile& file);
    void save(SharingStateFile& file) const;
    static void clear(SharingStateFile& file);

    bool operator==(const PlainRecord&) const = default;
};

}
