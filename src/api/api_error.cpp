/*
 * Builds the error that every backend call raises. Each call to what() re-encodes text() as UTF-8
 * into a member, so the pointer it returns stays valid until the next what() on the same error.
 */
#include "api/api_error.h"

namespace velmora {

ApiError::ApiError(QString code, QString message, std::optional<int> status, QMap<QString, QString> fields)
    : code(std::move(code)), message(std::move(message)), status(status), fields(std::move(fields))
{
}

QString ApiError::text() const
{
    return QStringLiteral("ApiError(") + code + QStringLiteral("): ") + message;
}

const char* ApiError::what() const noexcept
{
    m_what = text().toUtf8();
    return m_what.constData();
}

}
