#pragma once
#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>

namespace velmora {
class SettingsStore;
namespace platform { class DataProtection; }

// A failed seal or open, with the Persian message shown in logs.
class TokenVaultError : public std::runtime_error
{
public:
    explicit TokenVaultError(const QString& message, bool keyUnreadable = false)
        : std::runtime_error(message.toStdString()), m_message(message), m_keyUnreadable(keyUnreadable) {}
    QString message() const { return m_message; }
    // The key could not be read now; the sealed value may still be good.
    bool keyUnreadable() const { return m_keyUnreadable; }
private:
    QString m_message;
    bool m_keyUnreadable;
};

// The session token never sits in the store in plain text: it is sealed for the current
// user under session.token.sealed, and a plain token of earlier versions is moved there.
class TokenVault
{
public:
    TokenVault(SettingsStore& store, std::unique_ptr<platform::DataProtection> protection);
    ~TokenVault();

    QString seal(const QString& token);
    // Throws TokenVaultError, also for text that is not Base64 or not UTF-8.
    QString open(const QString& sealed);

    void storeSession(const QString& phone, const QString& token);
    std::optional<QString> readToken();

    // The program's fixed 18 bytes mixed into every seal.
    static const QByteArray& entropy();

private:
    SettingsStore& m_store;
    std::unique_ptr<platform::DataProtection> m_protection;
};

}
