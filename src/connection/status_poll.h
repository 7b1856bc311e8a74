#pragma once
#include "api/records/ping_target.h"
#include "latency/ping_reading.h"

#include <QCoroTask>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace velmora {

// The monitoring cycle of a live tunnel: at once and then every period, a look that the
// tunnel is still there (the engine's service runs, the interface holds the address), three
// gateway pings one after another, then a paced series on the game's target through the
// tunnel. A tunnel found gone ends the poll and is reported once, so nothing is measured
// outside it. A cycle is skipped while the previous one runs, and every step checks again
// that the tunnel it was started for is still up.
class StatusPoll : public QObject
{
    Q_OBJECT
public:
    using GatewayPing = std::function<QCoro::Task<std::optional<int>>(QString host, QString source)>;
    using TargetProbe = std::function<QCoro::Task<std::optional<int>>(PingTarget target)>;

    struct Timing
    {
        std::chrono::milliseconds period = std::chrono::seconds(5);
        int gatewayPings = 3;
        int targetSteps = 4;
        std::chrono::milliseconds targetInterval = std::chrono::milliseconds(750);
    };

    // What one live tunnel gives the poll.
    struct Link
    {
        QString gateway;
        QString localAddress;
        std::function<bool()> up;                               // the tunnel is still the one polled
        std::function<std::optional<PingTarget>()> liveTarget;  // read again at every step
        TargetProbe probeTarget;
        std::function<void(const PingReading&)> onGatewayReading;
        std::function<void(const PingReading&)> onTargetReading;
        std::function<QCoro::Task<bool>()> alive; // none: taken as there
        std::function<void()> onGone;
    };

    StatusPoll(GatewayPing pingGateway, Timing timing, QObject* parent = nullptr);

    // Replaces any earlier poll; the first cycle starts at once.
    void start(Link link);
    void stop();
    bool isRunning() const { return m_timer.isActive(); }

private:
    struct Run;
    static QCoro::Task<> cycle(std::shared_ptr<Run> run, GatewayPing pingGateway, Timing timing);

    GatewayPing m_pingGateway;
    Timing m_timing;
    QTimer m_timer;
    std::shared_ptr<Run> m_run;
};

}
