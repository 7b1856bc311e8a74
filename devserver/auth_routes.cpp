/*
 * Serves the sign-in flow and the signed-in account calls. OtpBook issues a login code per phone
 * and checks it on verify. A successful check finds or creates the account and opens a session
 * token bound to the device fingerprint. The other calls resolve the caller through
 * SessionTokens::authenticate before touching the account store. Bodies are read with BodyReader,
 * whose finish call raises all field errors together before any state changes.
 */
#include "auth_routes.h"

#include "account_store.h"
#include "api_failure.h"
#include "body_reader.h"
#include "otp_book.h"
#include "play_session_store.h"
#include "request_log.h"
#include "session_tokens.h"

namespace velmora::devserver {

namespace {

// The format check runs only while the reader has no error yet, so an absent phone reports just
// the required-field message.
QString readPhone(BodyReader& body)
{
    const QString phone = body.requiredText(QStringLiteral("phone"), QStringLiteral("شمارهی موبایل را بنویس."));
    if (!body.hasErrors() && !AccountStore::isPhoneNumber(phone))
        body.fail(QStringLiteral("phone"), QStringLiteral("شمارهی موبایل باید ۱۰ رقم باشد و با ۹ شروع شود."));
    return phone;
}

QString maskedPhone(const QString& phone)
{
    // Keeps the first and last three characters for the log, e.g. 9123456789 becomes 912****789.
    return phone.left(3) + QStringLiteral("****") + phone.right(3);
}

}

void AuthRoutes::install(Router& router)
{
    router.add(QStringLiteral("POST"), QStringLiteral("/api/app/auth/request-code"),
               [this](const ApiRequest& r, const RouteParams&) { return requestCode(r); });
    router.add(QStringLiteral("POST"), QStringLiteral("/api/app/auth/verify"),
               [this](const ApiRequest& r, const RouteParams&) { return verify(r); });
    router.add(QStringLiteral("POST"), QStringLiteral("/api/app/auth/logout"),
               [this](const ApiRequest& r, const RouteParams&) { return logout(r); });
    router.add(QStringLiteral("GET"), QStringLiteral("/api/app/me"),
               [this](const ApiRequest& r, const RouteParams&) { return me(r); });
    router.add(QStringLiteral("POST"), QStringLiteral("/api/app/devices"),
               [this](const ApiRequest& r, const RouteParams&) { return registerDevice(r); });
}

Reply AuthRoutes::requestCode(const ApiRequest& request)
{
    BodyReader body(request);
    const QString phone = readPhone(body);
    // Validation fails before issue, so a bad phone never gets a code.
    body.finish();
    const OtpBook::Issued issued = m_codes.issue(phone);
    QJsonObject answer;
    answer.insert(QStringLiteral("expiresInSeconds"), issued.expiresInSeconds);
    answer.insert(QStringLiteral("resendAfterSeconds"), issued.resendAfterSeconds);
    // Only when revealing is enabled does the code travel back in the answer and into the log.
    if (m_revealCodes) {
        answer.insert(QStringLiteral("devCode"), issued.code);
        RequestLog::note(QStringLiteral("development login code for %1: %2").arg(maskedPhone(phone), issued.code));
    } else {
        RequestLog::note(QStringLiteral("login code issued for %1").arg(maskedPhone(phone)));
    }
    return ApiResponse::json(answer);
}

Reply AuthRoutes::verify(const ApiRequest& request)
{
    BodyReader body(request);
    const QString phone = readPhone(body);
    const QString code = body.requiredText(QStringLiteral("code"), QStringLiteral("کد ۵ رقمی را کامل بنویس."));
    const QString fingerprint = body.requiredText(QStringLiteral("fingerprint"), QStringLiteral("شناسهی دستگاه لازم است."));
    // All three field errors are gathered first, so one answer lists every missing field before
    // the code is checked.
    body.finish();

    // Only the code is trimmed; the phone goes to verify exactly as sent. Each failed check maps
    // to its own error code, exhausted to 429.
    switch (m_codes.verify(phone, code.trimmed())) {
    case OtpBook::Check::accepted:
        break;
    case OtpBook::Check::wrong:
        throw ApiFailure(400, QStringLiteral("invalid_code"), QStringLiteral("کد درست نیست. دوباره نگاه کن."));
    case OtpBook::Check::expired:
        throw ApiFailure(400, QStringLiteral("code_expired"), QStringLiteral("کد منقضی شده؛ یک کد تازه بگیر."));
    case OtpBook::Check::exhausted:
        throw ApiFailure(429, QStringLiteral("too_many_attempts"),
                         QStringLiteral("چند بار کد اشتباه زده شد؛ یک کد تازه بگیر."));
    }

    bool created = false;
    // created tells the log and the isNewUser flag whether this login made the account.
    const Account& account = m_accounts.findOrCreate(phone, &created);
    const SessionTokens::Opened opened = m_tokens.open(account.id, fingerprint);
    RequestLog::note(QStringLiteral("%1 logged in as %2%3")
                         .arg(maskedPhone(phone), account.id, created ? QStringLiteral(" (new account)") : QString()));
    QJsonObject answer;
    answer.insert(QStringLiteral("token"), opened.token);
    answer.insert(QStringLiteral("expiresAt"), isoText(opened.expiresAt));
    answer.insert(QStringLiteral("profile"), AccountStore::profileJson(account, m_plays.stats(account.id)));
    answer.insert(QStringLiteral("isNewUser"), created);
    return ApiResponse::json(answer);
}

Reply AuthRoutes::logout(const ApiRequest& request)
{
    // The account id from authenticate is unused; the call only puts the token check ahead of the
    // logout.
    m_tokens.authenticate(request);
    m_tokens.logout(request.bearerToken());
    return ApiResponse::json(QJsonObject{{QStringLiteral("ok"), true}});
}

Reply AuthRoutes::me(const ApiRequest& request)
{
    // A token may name an account id that byId does not find; that case also answers unauthorized.
    const Account* account = m_accounts.byId(m_tokens.authenticate(request));
    if (!account)
        throw ApiFailure::unauthorized();
    return ApiResponse::json(AccountStore::profileJson(*account, m_plays.stats(account->id)));
}

Reply AuthRoutes::registerDevice(const ApiRequest& request)
{
    const QString accountId = m_tokens.authenticate(request);
    BodyReader body(request);
    const QString fingerprint = body.requiredText(QStringLiteral("fingerprint"), QStringLiteral("شناسهی دستگاه لازم است."));
    const QString name = body.requiredText(QStringLiteral("name"), QStringLiteral("نام دستگاه لازم است."));
    const std::optional<QString> os = body.optionalText(QStringLiteral("os"));
    // Length limits count UTF-16 units and land in the same reader, so they are reported together
    // with any missing-field error.
    if (fingerprint.size() > 256)
        body.fail(QStringLiteral("fingerprint"), QStringLiteral("شناسهی دستگاه بیش از حد بلند است."));
    if (name.size() > 256)
        body.fail(QStringLiteral("name"), QStringLiteral("نام دستگاه بیش از حد بلند است."));
    body.finish();
    return ApiResponse::json(AccountStore::deviceJson(m_accounts.registerDevice(accountId, fingerprint, name, os)));
}

}
