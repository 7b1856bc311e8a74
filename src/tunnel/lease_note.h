#pragma once
#include <QString>
#include <optional>

namespace velmora {

// The id of the lease of the tunnel being brought up or running, kept with the tunnel's
// files ("velmora.lease" in the tunnels folder). A run that ends without its close (a crash,
// a kill, a power cut) leaves it behind, so the next start releases that lease along with
// the leftover tunnel instead of leaving it held on the backend until it expires.
class LeaseNote
{
public:
    // Replaces any earlier note; a failure is only logged.
    static void keep(const QString& leaseId);
    static std::optional<QString> read();
    // Removes the note while it still names this lease (a newer connection's stays).
    static void forget(const QString& leaseId);
    static QString path();
};

}
