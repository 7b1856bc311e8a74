#include "ui/support/support_failure.h"

#include "api/api_error.h"
#include "api/user_error_text.h"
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
    } catch (...) {
        // The reader's detail goes to the log; the screen shows the Persian text.
        return {userErrorText(), {}, false};
    }
}

}
