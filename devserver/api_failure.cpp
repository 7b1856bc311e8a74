/*
 * Builds the API's error values. Each factory pairs an HTTP status with a machine-readable code
 * and a message for the user, and validation also carries a message per field.
 */
#include "api_failure.h"

namespace velmora::devserver {

ApiFailure ApiFailure::notFound(const QString& message)
{
    return ApiFailure(404, QStringLiteral("not_found"), message);
}

ApiFailure ApiFailure::validation(const QMap<QString, QString>& fields)
{
    return ApiFailure(400, QStringLiteral("validation_failed"),
                      QStringLiteral("بعضی از ورودیها درست نیستند."), fields);
}

ApiFailure ApiFailure::unauthorized()
{
    return ApiFailure(401, QStringLiteral("unauthorized"),
                      QStringLiteral("نشستت معتبر نیست؛ دوباره وارد شو."));
}

}
