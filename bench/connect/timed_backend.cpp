/*
 * Times each lease request with a monotonic timer and stores the elapsed milliseconds once the
 * inner request returns.
 */
#include "timed_backend.h"

#include <QElapsedTimer>

namespace velmora::bench {

QCoro::Task<TunnelLease> TimedBackend::requestLease(LeaseRequest request)
{
    QElapsedTimer timer;
    timer.start();
    TunnelLease lease = co_await m_inner->requestLease(std::move(request));
    // If the inner request throws, this line is skipped and the previous value stays.
    lastLeaseMs = double(timer.nsecsElapsed()) / 1e6;
    co_return lease;
}

}
