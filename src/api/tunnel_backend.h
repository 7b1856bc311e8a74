#pragma once
#include "api/records/console_allocation.h"
#include "api/records/lease_request.h"
#include "api/records/ping_target.h"
#include "api/records/tunnel_lease.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace velmora {

// The backend calls a connection makes: its lease, the game's ping targets and the console
// address inside the lease. The connection talks to the backend only through this, so it
// can be tried against a stand-in.
class TunnelBackend
{
public:
    virtual ~TunnelBackend() = default;

    virtual QCoro::Task<TunnelLease> requestLease(LeaseRequest request) = 0;
    // The new end of the lease; checked, not kept by the caller.
    virtual QCoro::Task<QDateTime> renewLease(QString leaseId) = 0;
    virtual QCoro::Task<> releaseLease(QString leaseId) = 0;
    // An unknown game has no targets.
    virtual QCoro::Task<QList<PingTarget>> fetchPingTargets(QString gameId) = 0;
    // Without a lease the call is refused with "validation_failed".
    virtual QCoro::Task<ConsoleAllocation> requestConsoleAllocation(std::optional<QString> leaseId,
                                                                    std::optional<QString> preferred) = 0;
    // Never raises; nothing to do without a lease.
    virtual QCoro::Task<> releaseConsoleAllocation(std::optional<QString> leaseId) = 0;
    // Ends the calls in flight; later calls fail.
    virtual void close() = 0;

    // releaseLease with any failure turned into a log line. True once the backend holds the
    // lease no more: released now, or refused by the backend (unknown, already released);
    // false when no answer came, so that a note of it is kept for a later try.
    QCoro::Task<bool> releaseLeaseQuietly(QString leaseId);
};

}
