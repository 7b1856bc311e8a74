/*
 * Wraps another TunnelBackend and forwards every call to it unchanged. The one exception is
 * requestLease, whose duration is also recorded in lastLeaseMs. The wrapper owns a shared
 * reference to the inner backend, so that backend lives as long as the wrapper.
 */
#pragma once
#include "api/tunnel_backend.h"

#include <memory>

namespace velmora::bench {

// The real backend client, with the time of the last lease request kept.
class TimedBackend : public TunnelBackend
{
public:
    explicit TimedBackend(std::shared_ptr<TunnelBackend> inner) : m_inner(std::move(inner)) {}

    QCoro::Task<TunnelLease> requestLease(LeaseRequest request) override;
    // Renewal, release, targets, consoles and close pass straight through and leave lastLeaseMs
    // alone.
    QCoro::Task<QDateTime> renewLease(QString leaseId) override { return m_inner->renewLease(std::move(leaseId)); }
    QCoro::Task<> releaseLease(QString leaseId) override { return m_inner->releaseLease(std::move(leaseId)); }
    QCoro::Task<QList<PingTarget>> fetchPingTargets(QString gameId) override
    {
        return m_inner->fetchPingTargets(std::move(gameId));
    }
    QCoro::Task<ConsoleAllocation> requestConsoleAllocation(std::optional<QString> leaseId,
                                                            std::optional<QString> preferred) override
    {
        return m_inner->requestConsoleAllocation(std::move(leaseId), std::move(preferred));
    }
    QCoro::Task<> releaseConsoleAllocation(std::optional<QString> leaseId) override
    {
        return m_inner->releaseConsoleAllocation(std::move(leaseId));
    }
    void close() override { m_inner->close(); }

    // Milliseconds taken by the most recent requestLease that completed. It is 0 before any lease
    // has been requested.
    double lastLeaseMs = 0;

private:
    std::shared_ptr<TunnelBackend> m_inner;
};

}
