#include "app/startup_hooks.h"

#include "app/log_line.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcStartup, "velmora.app")

namespace velmora {

namespace {
QCoro::Task<> runLogged(QString prefix, AsyncStep step)
{
    try {
        co_await step();
    } catch (...) {
        logLine(lcStartup(), prefix + currentExceptionText());
    }
}
}

void StartupHooks::add(QString failurePrefix, AsyncStep step)
{
    m_hooks.push_back({std::move(failurePrefix), std::move(step)});
}

void StartupHooks::startAll()
{
    for (const Hook& hook : m_hooks)
        runLogged(hook.failurePrefix, hook.step); // not awaited
}

}
