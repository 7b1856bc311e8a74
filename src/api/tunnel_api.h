#pragma once
#include "api/api_client.h"
#include "api/records/console_allocation.h"
#include "api/records/lease_request.h"
#include "api/records/ping_target.h"
#include "api/records/server_node.h"
#include "api/records/tunnel_lease.h"
#include "api/tunnel_backend.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace velmora {

// Leases, servers, ping targets and console addresses of one login. Success answers that
// are not objects read as empty objects.
class TunnelApi : public TunnelBackend
{
public:
    TunnelApi(QString token, QString baseUrl, std::optional<std::chrono::milliseconds> timeout = std::nullopt);

    // A lease whose answer arrives after the call timed out is released when it arrives.
    QCoro::Task<TunnelLease> requestLease(LeaseRequest request) override;
    QCoro::Task<QDateTime> renewLease(QString leaseId) override;
    QCoro::Task<> releaseLease(QString leaseId) override;

    QCoro::Task<QList<ServerNode>> fetchServers();
    // An unknown game (404) has no targets.
    QCoro::Task<QList<PingTarget>> fetchPingTargets(QString gameId) override;

    QCoro::Task<ConsoleAllocation> requestConsoleAllocation(std::optional<QString> leaseId,
                                                            std::optional<QString> preferred) override;
    QCoro::Task<> releaseConsoleAllocation(std::optional<QString> leaseId) override;

    void close() override { m_client.close(); }
    ApiClient& client() { return m_client; }

private:
    QString m_token;
    QString m_baseUrl;
    ApiClient m_client;
};

}
