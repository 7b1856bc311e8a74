/*
 * Issues and checks one-time login codes, keeping at most one challenge per phone number in a map.
 * issue refuses while the current challenge's resend time has not passed; otherwise it replaces
 * any earlier challenge with a fresh code. verify removes the challenge once it has expired, been
 * accepted or run out of tries, so each of those outcomes leaves the phone with no challenge.
 */
#include "otp_book.h"

#include "api_failure.h"
#include "secure_random.h"

#include <QCryptographicHash>

namespace velmora::devserver {

OtpBook::Issued OtpBook::issue(const QString& phone)
{
    const QDateTime now = m_clock();
    if (const auto it = m_challenges.find(phone); it != m_challenges.end() && now < it->second.resendAt) {
        // Rounds the remaining time up to whole seconds: 1500 ms left gives (1500 + 999) / 1000 =
        // 2, so the client is never told to retry too early.
        const qint64 wait = (now.msecsTo(it->second.resendAt) + 999) / 1000;
        throw ApiFailure(429, QStringLiteral("too_many_requests"),
                         QStringLiteral("برای گرفتن کد تازه کمی صبر کن."),
                         {{QStringLiteral("retryAfter"), QString::number(wait)}})
            .withHeader("Retry-After", QByteArray::number(wait));
    }
    Challenge challenge;
    challenge.code = secureRandom::digits(5);
    challenge.expiresAt = now.addSecs(m_policy.codeTtlSeconds);
    challenge.resendAt = now.addSecs(m_policy.resendAfterSeconds);
    // Replacing the whole challenge also resets its failure count to zero.
    m_challenges[phone] = challenge;
    return Issued{challenge.code, m_policy.codeTtlSeconds, m_policy.resendAfterSeconds};
}

OtpBook::Check OtpBook::verify(const QString& phone, const QString& code)
{
    const auto it = m_challenges.find(phone);
    if (it == m_challenges.end())
        return Check::expired;
    Challenge& challenge = it->second;
    if (m_clock() >= challenge.expiresAt) {
        m_challenges.erase(it);
        return Check::expired;
    }
    // Compared through digests so the time taken says nothing about the code.
    const QByteArray expected = QCryptographicHash::hash(challenge.code.toUtf8(), QCryptographicHash::Sha256);
    const QByteArray given = QCryptographicHash::hash(code.toUtf8(), QCryptographicHash::Sha256);
    if (expected == given) {
        m_challenges.erase(it);
        return Check::accepted;
    }
    // With maxFailures 5, the first four wrong codes answer wrong and the fifth answers exhausted
    // and drops the challenge.
    if (++challenge.failures >= m_policy.maxFailures) {
        m_challenges.erase(it);
        return Check::exhausted;
    }
    return Check::wrong;
}

}
