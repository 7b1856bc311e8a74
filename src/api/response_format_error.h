#pragma once
#include <QByteArray>
#include <QString>
#include <exception>

namespace velmora {

// An answer that is not JSON, or (games, content) not an object: raised as it is by the
// lenient areas.
class ResponseFormatError : public std::exception
{
public:
    explicit ResponseFormatError(QString message) : m_message(std::move(message)), m_what(text().toUtf8()) {}
    const QString& message() const { return m_message; }
    QString text() const { return QStringLiteral("ResponseFormatError: ") + m_message; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
};

}
