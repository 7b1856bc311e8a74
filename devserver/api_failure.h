#pragma once
#include "api_response.h"

#include <exception>

namespace velmora::devserver {

// Thrown by a handler to answer with an error body; the dispatcher turns it into the answer.
class ApiFailure : public std::exception {
public:
    ApiFailure(int status, const QString& code, const QString& message,
               const QMap<QString, QString>& fields = {})
        : m_response(ApiResponse::error(status, code, message, fields)),
          m_text(code.toUtf8() + ": " + message.toUtf8())
    {
    }

    ApiFailure& withHeader(const QByteArray& name, const QByteArray& value)
    {
        m_response.headers.append({name, value});
        return *this;
    }

    const ApiResponse& response() const { return m_response; }
    const char* what() const noexcept override { return m_text.constData(); }

    // The failures every area shares, with their Persian messages.
    static ApiFailure notFound(const QString& message);
    static ApiFailure validation(const QMap<QString, QString>& fields);
    static ApiFailure unauthorized();

private:
    ApiResponse m_response;
    QByteArray m_text;
};

}
