#pragma once
#include "app/task_group.h"

#include <chrono>
#include <vector>

namespace velmora {

// The clean-up run when the window closes: the parallel steps (disconnect, stopping
// sharing) start together; when all have ended the final steps (ending the play session)
// run in order. All of it is bounded by one limit, after which the close goes on.
class ExitCleanup
{
public:
    explicit ExitCleanup(std::chrono::milliseconds limit = std::chrono::seconds(4)) : m_limit(limit) {}

    void addParallel(AsyncStep step) { m_parallel.push_back(std::move(step)); }
    void addFinal(AsyncStep step) { m_final.push_back(std::move(step)); }

    // Never throws; a time-out or a failure is logged.
    QCoro::Task<> run();

private:
    std::chrono::milliseconds m_limit;
    std::vector<AsyncStep> m_parallel;
    std::vector<AsyncStep> m_final;
};

}
