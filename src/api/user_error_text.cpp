/*
 * Sorts the exception being handled by rethrowing it. Backend refusals keep their own message.
 * Unreadable answers and every other failure get fixed Persian texts, and their detail goes to the
 * log.
 */
#include "api/user_error_text.h"

#include "api/api_area.h"
#include "api/api_error.h"
#include "api/json_format_exception.h"
#include "api/response_format_error.h"
#include "app/log_line.h"

#include <exception>

namespace velmora {

namespace {
const char kUnreadable[] = "پاسخ سرور قابل خواندن نبود.";
const char kUnreachable[] = "به سرور وصل نشدیم. اینترنتت را بررسی کن.";
}

QString userErrorText()
{
    try {
        // A bare throw rethrows the exception in flight. Outside a catch block it calls
        // std::terminate.
        throw;
    } catch (const ApiError& e) {
        return e.message;
    } catch (const JsonFormatException& e) {
        logLine(lcApi(), QStringLiteral("پاسخ سرور خوانده نشد: ") + e.text());
        return QString::fromUtf8(kUnreadable);
    } catch (const ResponseFormatError& e) {
        logLine(lcApi(), QStringLiteral("پاسخ سرور خوانده نشد: ") + e.text());
        return QString::fromUtf8(kUnreadable);
    } catch (const std::exception& e) {
        logLine(lcApi(), QStringLiteral("سرور پاسخ نداد: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        logLine(lcApi(), QStringLiteral("سرور پاسخ نداد"));
    }
    return QString::fromUtf8(kUnreachable);
}

}
