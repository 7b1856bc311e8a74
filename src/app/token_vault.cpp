/*
 * Keeps the session token in the settings store only in sealed form. The token is sealed through
 * the platform's DataProtection with a fixed entropy value and Base64-encoded before storing.
 * readToken tries the sealed entry first and falls back to a plain entry, which it moves into
 * sealed form and then removes. Failures come out as TokenVaultError. A failure to open either
 * keeps the session (when the key is unreadable) or clears the whole session.
 */
#include "app/token_vault.h"

#include "app/settings_store.h"
#include "platform/data_protection.h"

#include <QLoggingCategory>
#include <QStringDecoder>

Q_DECLARE_LOGGING_CATEGORY(lcStartup)

namespace velmora {

namespace {

// Builds the Persian log message for a failed seal or open. The first word depends on `sealing`
// and the platform's error code follows it, for example code 5 gives "… نشد (کد 5).".
QString failureText(bool sealing, unsigned long code)
{
    return QString::fromUtf8(sealing ? "رمزگذاری" : "رمزگشایی") + QStringLiteral(" نشد (کد ") + QString::number(code)
           + QStringLiteral(").");
}

QString errorText(const std::exception& e)
{
    // Prefers the QString message of a TokenVaultError over what(), which holds the same text
    // converted to std::string.
    if (const auto* vault = dynamic_cast<const TokenVaultError*>(&e))
        return vault->message();
    return QString::fromUtf8(e.what());
}

}

TokenVault::TokenVault(SettingsStore& store, std::unique_ptr<platform::DataProtection> protection)
    : m_store(store), m_protection(std::move(protection))
{
}

TokenVault::~TokenVault() = default;

const QByteArray& TokenVault::entropy()
{
    static const QByteArray value = QByteArrayLiteral("Velmora-Token-v1.0");
    // Keeps the value's length at the 18 bytes stated in the header.
    static_assert(sizeof("Velmora-Token-v1.0") - 1 == 18);
    return value;
}

QString TokenVault::seal(const QString& token)
{
    try {
        const QByteArray sealed = m_protection->seal(token.toUtf8(), entropy());
        // Base64 is plain ASCII, so Latin-1 holds it without loss.
        return QString::fromLatin1(sealed.toBase64());
    } catch (const platform::DataProtectionError& e) {
        // Only DataProtectionError is turned into TokenVaultError; other exceptions pass through
        // unchanged.
        throw TokenVaultError(failureText(true, e.code()));
    }
}

QString TokenVault::open(const QString& sealed)
{
    const auto decoded = QByteArray::fromBase64Encoding(sealed.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // A bad Base64 character gives an empty decoded result. Empty input is also rejected, so an
    // empty stored value never reaches the platform.
    if (!decoded || sealed.isEmpty())
        throw TokenVaultError(QStringLiteral("متن رمزشده Base64 معتبر نیست."));
    QByteArray plain;
    try {
        plain = m_protection->open(*decoded, entropy());
    } catch (const platform::DataProtectionError& e) {
        // Carries the platform's keyUnreadable flag forward, because readToken keeps or clears the
        // session according to it.
        throw TokenVaultError(failureText(false, e.code()), e.keyUnreadable());
    }
    // A stateless decoder checks this one buffer alone, and hasError reports any invalid UTF-8
    // sequence in it.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString token = utf8.decode(plain);
    if (utf8.hasError())
        throw TokenVaultError(QStringLiteral("توکن UTF-8 معتبر نیست."));
    return token;
}

void TokenVault::storeSession(const QString& phone, const QString& token)
{
    // The phone is written before sealing, so it stays stored even if sealing fails.
    m_store.writeText(SettingsStore::kPhone, phone);
    QString sealed;
    try {
        sealed = seal(token);
    } catch (const std::exception& e) {
        qCWarning(lcStartup).noquote() << QStringLiteral("توکن رمز نشد، ذخیره نشد: ") + errorText(e);
        // Removing the old sealed token keeps a token of an earlier session from staying stored
        // next to the new phone.
        m_store.remove(SettingsStore::kTokenSealed);
        return;
    }
    m_store.writeText(SettingsStore::kTokenSealed, sealed);
}

std::optional<QString> TokenVault::readToken()
{
    if (const auto sealed = m_store.readText(SettingsStore::kTokenSealed)) {
        try {
            return open(*sealed);
        } catch (const std::exception& e) {
            const auto* vault = dynamic_cast<const TokenVaultError*>(&e);
            // Any other failure, such as bad Base64, bad UTF-8 or a failed open with a readable
            // key, clears the session below.
            if (vault && vault->keyUnreadable()) {
                // Not a wrong key: the session stays stored and opens at a start that can read it.
                qCWarning(lcStartup).noquote() << QStringLiteral("توکن باز نشد، نشست نگه داشته شد: ") + vault->message();
                return std::nullopt;
            }
            qCWarning(lcStartup).noquote() << QStringLiteral("توکن باز نشد، نشست پاک شد: ") + errorText(e);
            m_store.clearSession();
            return std::nullopt;
        }
    }
    // The plain entry is read only when there is no sealed entry.
    const auto plain = m_store.readText(SettingsStore::kTokenPlain);
    if (!plain)
        return std::nullopt;
    // Without a stored phone, the plain token is not sealed. It is still removed and returned for
    // this run.
    if (const auto phone = m_store.readText(SettingsStore::kPhone))
        storeSession(*phone, *plain);
    m_store.remove(SettingsStore::kTokenPlain);
    return plain;
}

}
