/*
 * Issues bearer tokens and tracks the state of each session. The map is keyed by the SHA-256
 * digest of the token, not the token itself, so every lookup hashes the presented token. A session
 * goes from active to loggedOut or revoked and never back; authenticate accepts only active,
 * unexpired sessions and answers revoked ones with their own error.
 */
#include "session_tokens.h"

#include "api_failure.h"
#include "secure_random.h"

#include <QCryptographicHash>

namespace velmora::devserver {

QByteArray SessionTokens::digest(const QString& token)
{
    return QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256);
}

SessionTokens::Opened SessionTokens::open(const QString& accountId, const QString& fingerprint)
{
    // 32 random bytes give 43 base64url characters with no padding.
    const QString token = secureRandom::token(32);
    const QDateTime expiresAt = m_clock().addDays(m_ttlDays);
    m_sessions[digest(token)] = Session{accountId, fingerprint, expiresAt, State::active};
    return Opened{token, expiresAt};
}

QString SessionTokens::authenticate(const ApiRequest& request) const
{
    const QString token = request.bearerToken();
    if (token.isEmpty())
        throw ApiFailure::unauthorized();
    const auto it = m_sessions.find(digest(token));
    if (it == m_sessions.end())
        throw ApiFailure::unauthorized();
    const Session& session = it->second;
    if (session.state == State::revoked)
        throw ApiFailure(401, QStringLiteral("session_revoked"),
                         QStringLiteral("این نشست از طرف پشتیبانی بسته شد؛ دوباره وارد شو."));
    // At exactly expiresAt the session is already refused.
    if (session.state == State::loggedOut || m_clock() >= session.expiresAt)
        throw ApiFailure::unauthorized();
    return session.accountId;
}

bool SessionTokens::logout(const QString& token)
{
    const auto it = m_sessions.find(digest(token));
    // Only an active session can log out, so a revoked session keeps its revoked answer.
    if (it == m_sessions.end() || it->second.state != State::active)
        return false;
    it->second.state = State::loggedOut;
    return true;
}

int SessionTokens::revokeToken(const QString& token)
{
    const auto it = m_sessions.find(digest(token));
    if (it == m_sessions.end() || it->second.state != State::active)
        return 0;
    it->second.state = State::revoked;
    return 1;
}

int SessionTokens::revokeAccount(const QString& accountId)
{
    int count = 0;
    // Counts only sessions that were active, so revoking the same account twice returns 0 the
    // second time.
    for (auto& [key, session] : m_sessions) {
        if (session.accountId == accountId && session.state == State::active) {
            session.state = State::revoked;
            ++count;
        }
    }
    return count;
}

}
