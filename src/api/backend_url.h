#pragma once
#include <QString>
#include <optional>
#include <stdexcept>

namespace velmora {

// The backend's base URL: the one setting every client shares. The production origin
// unless VELMORA_BACKEND_URL names another. Only HTTPS is accepted, except plain HTTP to
// this computer (the development backend); anything else is refused, never downgraded.
class BackendUrl
{
public:
    static inline const QString kProduction = QStringLiteral("https://api.velmora.app");
    static inline const char* kVariable = "VELMORA_BACKEND_URL";

    // The checked URL without a trailing slash; throws BackendUrlRefused.
    static QString fromEnvironment();
    static QString checked(const QString& url);
    // The message refusing the URL, or none when it may be used.
    static std::optional<QString> refusal(const QString& url);
};

class BackendUrlRefused : public std::runtime_error
{
public:
    explicit BackendUrlRefused(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

}
