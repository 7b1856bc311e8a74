/*
 * Calls the account endpoints through one ApiClient fixed to the account area: asking for a
 * sign-in code, verifying it, ending a session and reading the profile. Bodies are built with
 * OrderedJson, so keys go out in the order they are inserted, and each JSON answer is turned into
 * its record type.
 */
#include "api/account_api.h"

namespace velmora {

namespace {
OrderedJson codeRequestBody(const QString& phone)
{
    OrderedJson body = OrderedJson::object();
    body.insert(QStringLiteral("phone"), phone);
    return body;
}

OrderedJson verifyBody(const QString& phone, const QString& code, const QString& fingerprint)
{
    OrderedJson body = OrderedJson::object();
    body.insert(QStringLiteral("phone"), phone);
    body.insert(QStringLiteral("code"), code);
    body.insert(QStringLiteral("fingerprint"), fingerprint);
    return body;
}
}

AccountApi::AccountApi(QString baseUrl, std::optional<std::chrono::milliseconds> timeout)
    : m_client(ApiArea::account, std::nullopt, std::move(baseUrl), timeout)
{
}

QCoro::Task<OtpChallenge> AccountApi::requestCode(QString phone)
{
    const QJsonObject answer = co_await m_client.post(QStringLiteral("/auth/request-code"), codeRequestBody(phone));
    co_return OtpChallenge::fromJson(answer);
}

QCoro::Task<LoginResult> AccountApi::verifyCode(QString phone, QString code, QString fingerprint)
{
    const QJsonObject answer =
        co_await m_client.post(QStringLiteral("/auth/verify"), verifyBody(phone, code, fingerprint));
    co_return LoginResult::fromJson(answer);
}

QCoro::Task<> AccountApi::logoutSession(QString token, std::optional<std::chrono::milliseconds> timeout)
{
    ApiRequest request;
    request.method = "POST";
    request.path = QStringLiteral("/auth/logout");
    // The literal body makes the logout request carry an empty JSON object.
    request.body = QByteArray("{}");
    request.token = std::move(token);
    request.timeout = timeout;
    // The result of send is discarded.
    co_await m_client.send(std::move(request));
}

QCoro::Task<Profile> AccountApi::fetchProfile(QString token)
{
    ApiRequest request;
    // No method is set, so ApiRequest's default is used.
    request.path = QStringLiteral("/me");
    request.token = std::move(token);
    const auto answer = co_await m_client.send(std::move(request));
    // An absent answer becomes an empty object before Profile::fromJson reads it.
    co_return Profile::fromJson(answer.value_or(QJsonObject()));
}

}
