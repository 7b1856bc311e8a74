/*
 * Gives every TunnelBackend a releaseLeaseQuietly that wraps the subclass's releaseLease, logs any
 * failure and reports whether the backend is done with the lease.
 */
#include "api/tunnel_backend.h"

#include "api/api_area.h"
#include "api/api_error.h"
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

QCoro::Task<bool> TunnelBackend::releaseLeaseQuietly(QString leaseId)
{
    std::exception_ptr failure;
    bool settled = false;
    try {
        co_await releaseLease(leaseId);
        co_return true;
    } catch (const ApiError& error) {
        failure = std::current_exception();
        // A refusal with a client-error status is final: asking again changes nothing.
        settled = error.status && *error.status >= 400 && *error.status < 500;
    } catch (...) {
        failure = std::current_exception();
    }
    // Reached only on failure, so `failure` is always set here.
    logLine(lcApi(), QStringLiteral("آزاد کردن اجاره نشد: ") + errorText(failure));
    // For example, a 404 refusal returns true. A 503, or an ApiError with no status, returns
    // false.
    co_return settled;
}

}
