/*
 * Runs launch-time work as unawaited coroutines, each wrapped so that its exceptions are logged
 * under its prefix instead of reaching the caller. startAll walks the hooks in the order added and
 * gives each one a fresh HookEnd. A hook added with addAfterPrevious also gets the HookEnd of the
 * hook just before it, and waits for that to end or for its limit to pass. The shared pointers
 * keep each HookEnd alive for as long as the hook after it may still be waiting on it.
 */
#include "app/startup_hooks.h"

#include "app/log_line.h"

#include <QCoroSignal>
#include <QLoggingCategory>
#include <QObject>
#include <memory>

// Defined here and declared elsewhere with Q_DECLARE_LOGGING_CATEGORY, so token_vault.cpp logs
// under the same category.
Q_LOGGING_CATEGORY(lcStartup, "velmora.app")

namespace velmora {

namespace {
// Says once that a hook has ended.
class HookEnd : public QObject
{
    Q_OBJECT
public:
    bool ended = false;
    void finish()
    {
        // The flag is set before the signal, so a hook that reaches its wait after this point sees
        // ended and does not wait for a signal that has already gone.
        ended = true;
        Q_EMIT finished();
    }
Q_SIGNALS:
    void finished();
};

QCoro::Task<> runLogged(QString prefix, AsyncStep step, std::shared_ptr<HookEnd> before,
                        std::chrono::milliseconds limit, std::shared_ptr<HookEnd> end)
{
    // When the limit passes without the signal, the step runs anyway.
    if (before && !before->ended)
        co_await qCoro(before.get(), &HookEnd::finished, limit);
    try {
        co_await step();
    } catch (...) {
        // The step's failure ends here, so the HookEnd below still finishes and a hook waiting on
        // this one goes on.
        logLine(lcStartup(), prefix + currentExceptionText());
    }
    end->finish();
}
}

void StartupHooks::add(QString failurePrefix, AsyncStep step)
{
    m_hooks.push_back({std::move(failurePrefix), std::move(step)});
}

void StartupHooks::addAfterPrevious(QString failurePrefix, AsyncStep step, std::chrono::milliseconds limit)
{
    m_hooks.push_back({std::move(failurePrefix), std::move(step), true, limit});
}

void StartupHooks::startAll()
{
    std::shared_ptr<HookEnd> previous;
    for (const Hook& hook : m_hooks) {
        auto end = std::make_shared<HookEnd>();
        // The limit is read only when a previous HookEnd is passed. A first hook added with
        // addAfterPrevious has no previous and starts at once.
        runLogged(hook.failurePrefix, hook.step, hook.afterPrevious ? previous : nullptr, hook.limit, end); // not awaited
        previous = end;
    }
}

}

#include "startup_hooks.moc"
