/*
 * Checks what the login model shows when the code request fails with a JSON format error rather
 * than an ApiError from the backend. errorText must equal one fixed Persian sentence, so the
 * exception's field name, expected type and raw value never reach the screen.
 */
#include "api/json_format_exception.h"
#include "api/records/login_result.h"
#include "api/records/otp_challenge.h"
#include "support/coro_test.h"
#include "ui/login_model.h"

#include <QTest>

using namespace velmora;

// What the login screen shows when an answer is not the backend's own error.
class LoginModelTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aMalformedAnswerShowsPersianTextOnly()
    {
        LoginModel login;
        login.configure(
            [](QString) -> QCoro::Task<OtpChallenge> {
                // The throw comes before co_return, so the task fails when it first runs. The
                // co_return is there only to make the lambda a coroutine.
                throw JsonFormatException("resendAfterSeconds", QString::fromUtf8("عدد صحیح"), "\"soon\"");
                co_return OtpChallenge{};
            },
            [](QString, QString, QString) -> QCoro::Task<LoginResult> { co_return LoginResult{}; }, "f", QString());
        login.editPhone("09121234567");
        login.requestCode();
        // requestCode does not finish at once. Waiting until busy drops lets the failure reach
        // errorText before it is compared.
        QVERIFY(test::waitUntil([&] { return !login.busy(); }));
        QCOMPARE(login.errorText(), QString::fromUtf8("پاسخ سرور قابل خواندن نبود. دوباره تلاش کن."));
    }
};

QTEST_GUILESS_MAIN(LoginModelTest)
#include "login_model_test.moc"
