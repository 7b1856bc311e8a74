#include "app/logged_task.h"

#include "app/log_line.h"
#include "app/task_group.h"

namespace velmora {

namespace {
// Categories are static objects, so the pointer outlives the task.
QCoro::Task<> runLogged(QCoro::Task<> task, const QLoggingCategory* category, QString prefix)
{
    try {
        co_await std::move(task);
    } catch (...) {
        logLine(*category, prefix + currentExceptionText());
    }
}
}

void startLogged(QCoro::Task<> task, const QLoggingCategory& category, QString prefix)
{
    runLogged(std::move(task), &category, std::move(prefix)); // not awaited
}

}
