#pragma once
#include "platform/service_control.h"

#include <atomic>
#include <chrono>
#include <memory>

namespace velmora::bench {

// The platform's service control with the moments of the last start kept: when the client
// asked for it and when the host process was running.
class TimedServiceControl : public platform::ServiceControl
{
public:
    using Clock = std::chrono::steady_clock;

    explicit TimedServiceControl(std::shared_ptr<platform::ServiceControl> inner) : m_inner(std::move(inner)) {}

    std::optional<platform::ServiceControlError> createAndStart(const QString& commandLine) override
    {
        asked = Clock::now().time_since_epoch().count();
        auto failure = m_inner->createAndStart(commandLine);
        started = Clock::now().time_since_epoch().count();
        return failure;
    }
    void stopAndDelete() override { m_inner->stopAndDelete(); }
    bool isRunning() override { return m_inner->isRunning(); }

    static Clock::time_point at(Clock::rep ticks) { return Clock::time_point(Clock::duration(ticks)); }

    std::atomic<Clock::rep> asked{0};
    std::atomic<Clock::rep> started{0};

private:
    std::shared_ptr<platform::ServiceControl> m_inner;
};

}
