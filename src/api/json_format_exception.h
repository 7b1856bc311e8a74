#pragma once
#include <QByteArray>
#include <QString>
#include <exception>

namespace velmora {

// Raised by the record readers when a field of an answer has the wrong type or form.
class JsonFormatException : public std::exception
{
public:
    explicit JsonFormatException(QString message);
    // "فیلد «key» باید kind باشد، نه «value»"
    JsonFormatException(const QString& key, const QString& kind, const QString& valueText);

    const QString& message() const { return m_message; }
    // "JsonFormatException: " + message
    QString text() const;
    const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
};

}
