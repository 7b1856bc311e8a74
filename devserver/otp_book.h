#pragma once
#include "clock.h"

#include <QDateTime>
#include <QString>
#include <map>

namespace velmora::devserver {

// One-time login codes, one live challenge per phone number.
class OtpBook {
public:
    struct Policy {
        int codeTtlSeconds = 120;
        int resendAfterSeconds = 60;
        int maxFailures = 5;
    };
    struct Issued {
        QString code;
        int expiresInSeconds = 0;
        int resendAfterSeconds = 0;
    };
    enum class Check { accepted, wrong, expired, exhausted };

    OtpBook(Clock clock, Policy policy) : m_clock(std::move(clock)), m_policy(policy) {}

    // A fresh five-digit code for the phone. Throws "too_many_requests" with a "retryAfter"
    // field while the previous code may not be replaced yet.
    Issued issue(const QString& phone);
    // Checks a code. A correct code is used up; so is a challenge after too many wrong codes.
    Check verify(const QString& phone, const QString& code);

private:
    struct Challenge {
        QString code;
        QDateTime expiresAt;
        QDateTime resendAt;
        int failures = 0;
    };

    Clock m_clock;
    Policy m_policy;
    std::map<QString, Challenge> m_challenges;
};

}
