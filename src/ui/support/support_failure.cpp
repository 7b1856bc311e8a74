#include "ui/support/support_failure.h"

#include "api/api_error.h"
#include "api/json_format_exception.h"
#include "app/log_line.h"

#include <QLoggingCategory>
#include <exception>

Q_LOGGING_CATEGORY(lcSupport, "velmora.support")

namespace velmora {

SupportFailure SupportFailure::current()
{
    try {
        throw;
    } catch (const ApiError& error) {
        return {error.message, error.fields, true};
    } catch (const JsonFormatException& error) {
        logLine(lcSupport(), QStringLiteral("پاسخ پشتیبانی خوانده نشد: ") + error.message());
        return {error.message(), {}, false};
    } catch (const std::exception& error) {
        logLine(lcSupport(), QStringLiteral("کار پشتیبانی نشد: ") + QString::fromUtf8(error.what()));
    } catch (...) {
        logLine(lcSupport(), QStringLiteral("کار پشتیبانی نشد"));
    }
    return {QStringLiteral("به سرور وصل نشدیم. اینترنتت را بررسی کن."), {}, false};
}

}
