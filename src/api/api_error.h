#pragma once
#include <QByteArray>
#include <QMap>
#include <QString>
#include <exception>
#include <optional>

namespace velmora {

// The one error of every backend call. Carries the Persian message shown to the user.
class ApiError : public std::exception
{
public:
    ApiError(QString code, QString message, std::optional<int> status = std::nullopt,
             QMap<QString, QString> fields = {});

    QString code;
    QString message;
    std::optional<int> status;     // none when no answer arrived
    QMap<QString, QString> fields; // per-field messages from the backend

    // "ApiError(" + code + "): " + message
    QString text() const;
    const char* what() const noexcept override;

private:
    mutable QByteArray m_what;
};

}
