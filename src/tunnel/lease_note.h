#pragma once
#include <QString>
#include <QStringList>
#include <optional>

namespace velmora {

// The id of the lease of the tunnel being brought up or running, kept with the tunnel's
// files ("velmora.lease" in the tunnels folder). A run that ends without its close (a crash,
// a kill, a power cut) leaves it behind, so the next start releases that lease along with
// the leftover tunnel instead of leaving it held on the backend until it expires.
class LeaseNote
{
public:
    // Adds the lease to the note (a route trial's leases and the connection's can be held at
    // once); a failure is only logged.
    static void keep(const QString& leaseId);
    // The first noted lease; readAll gives every one, oldest first.
    static std::optional<QString> read();
    static QStringList readAll();
    // Takes this lease off the note (the others stay); the file goes with the last.
    static void forget(const QString& leaseId);
    static QString path();
};

}
