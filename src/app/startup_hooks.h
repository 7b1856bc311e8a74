#pragma once
#include "app/task_group.h"

#include <QString>
#include <vector>

namespace velmora {

// Background work started at launch without being awaited (leftover tunnel, sharing
// clean-up, console detector). Started in the order added; a failure is logged with
// the step's prefix and never reaches start-up.
class StartupHooks
{
public:
    void add(QString failurePrefix, AsyncStep step);
    void startAll();

private:
    struct Hook { QString failurePrefix; AsyncStep step; };
    std::vector<Hook> m_hooks;
};

}
