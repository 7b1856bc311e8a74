#pragma once
#include "api/api_client.h"
#include "api/records/login_result.h"
#include "api/records/otp_challenge.h"
#include "api/records/profile.h"

#include <QCoroTask>
#include <QString>

namespace velmora {

// Sign-in and the account: made once without a token; the calls that need one take it.
class AccountApi
{
public:
    explicit AccountApi(QString baseUrl, std::optional<std::chrono::milliseconds> timeout = std::nullopt);

    QCoro::Task<OtpChallenge> requestCode(QString phone);
    QCoro::Task<LoginResult> verifyCode(QString phone, QString code, QString fingerprint);
    // The answer is ignored.
    // `timeout` replaces the area's 20 s (the logout is bounded by its own caller).
    QCoro::Task<> logoutSession(QString token, std::optional<std::chrono::milliseconds> timeout = std::nullopt);
    QCoro::Task<Profile> fetchProfile(QString token);

    void close() { m_client.close(); }
    ApiClient& client() { return m_client; }

private:
    ApiClient m_client;
};

}
