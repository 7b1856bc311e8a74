/*
 * Drives the polling of one live tunnel. The constructor ties the timer to cycle, start replaces
 * the Run and runs a first cycle at once, and stop marks the old Run stopped before dropping it.
 * Each cycle is a coroutine holding its own shared_ptr to its Run, so a cycle still suspended
 * after stop or a restart finds stopped set and returns instead of reporting for a tunnel no
 * longer polled. The cycleRunning flag keeps timer ticks from overlapping a slow cycle.
 */
#include "connection/status_poll.h"

#include "latency/paced_series.h"

namespace velmora {

struct StatusPoll::Run
{
    Link link;
    bool stopped = false;
    bool cycleRunning = false;

    // Without an up callback, only stop or a gone tunnel ends the run.
    bool up() const { return !stopped && (!link.up || link.up()); }
    std::optional<PingTarget> target() const { return link.liveTarget ? link.liveTarget() : std::nullopt; }
};

StatusPoll::StatusPoll(GatewayPing pingGateway, Timing timing, QObject* parent)
    : QObject(parent)
    , m_pingGateway(std::move(pingGateway))
    , m_timing(timing)
{
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_run)
            cycle(m_run, m_pingGateway, m_timing);
    });
}

void StatusPoll::start(Link link)
{
    // Stopping first marks the previous Run stopped, so any of its cycles still waiting returns
    // without reporting.
    stop();
    m_run = std::make_shared<Run>();
    m_run->link = std::move(link);
    m_timer.start(m_timing.period);
    cycle(m_run, m_pingGateway, m_timing);
}

void StatusPoll::stop()
{
    m_timer.stop();
    if (m_run)
        m_run->stopped = true;
    m_run.reset();
}

QCoro::Task<> StatusPoll::cycle(std::shared_ptr<Run> run, GatewayPing pingGateway, Timing timing)
{
    if (run->cycleRunning || !run->up())
        co_return;
    run->cycleRunning = true;
    const Link& link = run->link;

    if (link.alive) {
        const std::function<QCoro::Task<bool>()> alive = link.alive;
        const bool there = co_await alive();
        // Checked again after every await, because the tunnel may have been stopped or replaced
        // while alive() ran.
        if (!run->up()) {
            run->cycleRunning = false;
            co_return;
        }
        if (!there) {
            // cycleRunning stays set here, but stopped already turns every later cycle of this Run
            // away.
            run->stopped = true; // no more cycles for a tunnel that is gone
            if (link.onGone)
                link.onGone();
            co_return;
        }
    }

    QList<int> replies;
    // The pings go one after another and end early once the tunnel is down. With the default 3
    // pings, answers of 12 and 14 ms and one loss give a reading of 3 attempts and two samples.
    for (int i = 0; i < timing.gatewayPings && run->up(); ++i) {
        if (const std::optional<int> ms = co_await pingGateway(link.gateway, link.localAddress))
            replies.append(*ms);
    }
    if (!run->up()) {
        run->cycleRunning = false;
        co_return;
    }
    if (link.onGatewayReading)
        link.onGatewayReading(PingReading(timing.gatewayPings, replies));

    if (const std::optional<PingTarget> target = run->target(); target && link.probeTarget) {
        // Named, not temporaries: GCC 12 may destroy a lambda made inside a co_await twice.
        const std::function<bool()> moved = [run, target] { return !run->up() || run->target() != target; };
        const TargetProbe probe = link.probeTarget;
        const ProbeOnce once = [probe, target] { return probe(*target); };
        const PingReading reading = co_await pacedSeries(once, timing.targetSteps, moved, timing.targetInterval);
        if (!moved() && link.onTargetReading)
            link.onTargetReading(reading);
    }
    run->cycleRunning = false;
}

}
