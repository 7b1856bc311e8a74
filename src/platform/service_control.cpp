/*
 * Formats a service error, appending the system code only when it is nonzero.
 */
#include "platform/service_control.h"

namespace velmora::platform {

QString ServiceControlError::text() const
{
    return code == 0 ? message : message + QStringLiteral(" (کد ") + QString::number(code) + QLatin1Char(')');
}

}
