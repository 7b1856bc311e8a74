#pragma once
#include <QByteArray>
#include <QString>
#include <exception>

namespace velmora {

// A call of the lenient areas (games, content) that got no answer, raised as it is.
class TransportError : public std::exception
{
public:
    explicit TransportError(QString message) : m_message(std::move(message)), m_what(text().toUtf8()) {}
    const QString& message() const { return m_message; }
    QString text() const { return QStringLiteral("TransportError: ") + m_message; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
};

}
