/*
 * Tracks whether the upstream resolver answers relayed queries. noteFailure and noteAnswer keep a
 * run of failures together with the time the run started. The give-up fires once per run, and
 * waitUntilAnswering then probes the upstream every check period until an answer arrives, stop()
 * is called or the object is destroyed.
 */
#include "routing/upstream_health.h"

#include "routing/dns_message.h"
#include "routing/upstream_relay.h"

#include <QCoroTimer>
#include <QPointer>

namespace velmora {

using namespace std::chrono_literals;

namespace {
constexpr int kFailuresToGiveUp = 4;
constexpr auto kFailureSpan = 5s;
}

UpstreamHealth::UpstreamHealth(QHostAddress upstream, quint16 port, std::chrono::milliseconds relayLimit,
                               std::chrono::milliseconds checkPeriod, Clock now, QObject* parent)
    : QObject(parent)
    , m_upstream(std::move(upstream))
    , m_port(port)
    , m_relayLimit(relayLimit)
    , m_checkPeriod(checkPeriod)
    , m_now(std::move(now))
{
}

void UpstreamHealth::noteAnswer()
{
    m_failures = 0;
    m_firstFailure.reset();
}

bool UpstreamHealth::noteFailure()
{
    ++m_failures;
    // An empty injected clock falls back to the steady clock.
    const auto at = m_now ? m_now() : std::chrono::steady_clock::now();
    if (!m_firstFailure)
        m_firstFailure = at;
    // Both limits must be met. For example, four failures within 2 s return false, and a fifth 6 s
    // after the first returns true. After that, m_gaveUp keeps the result false until reset.
    if (m_failures < kFailuresToGiveUp || m_gaveUp || at - *m_firstFailure < kFailureSpan)
        return false;
    m_gaveUp = true;
    return true;
}

void UpstreamHealth::reset()
{
    noteAnswer();
    m_gaveUp = false;
}

QCoro::Task<bool> UpstreamHealth::waitUntilAnswering()
{
    // The object may be destroyed during either await, so the QPointer is checked after each await
    // before any member is read.
    QPointer self(this);
    while (true) {
        co_await QCoro::sleepFor(m_checkPeriod);
        if (!self || m_stopped)
            co_return false;
        // The root's address: every working resolver answers it at once, and it says
        // nothing about what this computer looks up.
        const auto answer = co_await relayToUpstream(dns::buildQuery(randomTransactionId(), QString()), m_upstream,
                                                     m_port, m_relayLimit);
        if (!self || m_stopped)
            co_return false;
        if (answer)
            co_return true;
    }
}

}
