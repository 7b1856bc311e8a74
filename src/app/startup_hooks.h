#pragma once
#include "app/task_group.h"

#include <QString>
#include <chrono>
#include <vector>

namespace velmora {

// Background work started at launch without being awaited (leftover tunnel, sharing
// clean-up, console detector). Started in the order added; a failure is logged with
// the step's prefix and never reaches start-up.
class StartupHooks
{
public:
    // Started at once.
    void add(QString failurePrefix, AsyncStep step);
    // Started once the step added just before it has ended, either way (or at the limit):
    // work that must see what that step leaves, not what it is still taking down.
    void addAfterPrevious(QString failurePrefix, AsyncStep step,
                          std::chrono::milliseconds limit = std::chrono::seconds(60));
    void startAll();

private:
    struct Hook
    {
        QString failurePrefix;
        AsyncStep step;
        bool afterPrevious = false;
        std::chrono::milliseconds limit{0};
    };
    std::vector<Hook> m_hooks;
};

}
