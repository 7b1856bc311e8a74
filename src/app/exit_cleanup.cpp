/*
 * Wraps every registered step in one step and runs it under m_limit. Inside it the parallel steps
 * run together, then the final steps run in order.
 */
#include "app/exit_cleanup.h"

#include "app/log_line.h"

#include <QLoggingCategory>
#include <stdexcept>

Q_DECLARE_LOGGING_CATEGORY(lcStartup)

namespace velmora {

QCoro::Task<> ExitCleanup::run()
{
    auto parallel = m_parallel;
    auto finals = m_final;
    AsyncStep whole = [parallel, finals]() -> QCoro::Task<> {
        // The one-hour inner bound leaves m_limit as the real limit. Final steps run even when
        // parallel steps failed, and those errors are thrown only after the final steps.
        const GroupOutcome together = co_await runTogether(parallel, std::chrono::hours(1));
        for (const AsyncStep& step : finals)
            co_await step();
        if (!together.errors.isEmpty())
            throw std::runtime_error(together.errors.join(QString::fromUtf8("; ")).toStdString());
    };
    std::vector<AsyncStep> bounded; // no braced lists in coroutines: this compiler mis-builds them
    bounded.push_back(std::move(whole));
    // A time-out or the inner step's exception is only logged here, never rethrown, so the close
    // always goes on.
    const GroupOutcome outcome = co_await runTogether(std::move(bounded), m_limit);
    if (outcome.timedOut)
        logLine(lcStartup(), QString::fromUtf8("پاکسازی هنگام خروج کامل نشد: ") + QString::fromUtf8("مهلت ۴ ثانیه تمام شد"));
    for (const QString& error : outcome.errors)
        logLine(lcStartup(), QString::fromUtf8("پاکسازی هنگام خروج کامل نشد: ") + error);
}

}
