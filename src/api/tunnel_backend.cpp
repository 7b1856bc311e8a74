#include "api/tunnel_backend.h"

#include "api/api_area.h"
#include "app/log_line.h"
#include "app/task_group.h"

namespace velmora {

namespace {
QString errorText(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (...) {
        return currentExceptionText();
    }
}
}

QCoro::Task<> TunnelBackend::releaseLeaseQuietly(QString leaseId)
{
    std::exception_ptr failure;
    try {
        co_await releaseLease(leaseId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        logLine(lcApi(), QStringLiteral("آزاد کردن اجاره نشد: ") + errorText(failure));
}

}
