#pragma once
#include "api_request.h"
#include "clock.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <map>

namespace velmora::devserver {

// Login sessions: the bearer tokens handed out at verification. Tokens are kept only as
// digests. A token that was never issued, has expired or was logged out answers
// "unauthorized"; one that support revoked answers "session_revoked".
class SessionTokens {
public:
    struct Opened {
        QString token;
        QDateTime expiresAt;
    };

    SessionTokens(Clock clock, int ttlDays) : m_clock(std::move(clock)), m_ttlDays(ttlDays) {}

    Opened open(const QString& accountId, const QString& fingerprint);
    // The account id behind the request's bearer token; throws the failures above.
    QString authenticate(const ApiRequest& request) const;
    // Ends the token's session; false when the token is not a live one.
    bool logout(const QString& token);
    // Revokes one token; returns how many sessions were revoked (0 or 1).
    int revokeToken(const QString& token);
    // Revokes every live session of an account.
    int revokeAccount(const QString& accountId);

private:
    enum class State { active, revoked, loggedOut };
    struct Session {
        QString accountId;
        QString fingerprint;
        QDateTime expiresAt;
        State state = State::active;
    };
    static QByteArray digest(const QString& token);

    Clock m_clock;
    int m_ttlDays;
    std::map<QByteArray, Session> m_sessions;
};

}
