/*
 * Drives the two login steps behind the QML screens. requestCode or resend runs runRequest, which
 * awaits the backend and moves to the code step. Edits to the code boxes call verify once five
 * digits are present, and runVerify emits loggedIn. A one-second timer counts down the wait before
 * resend is allowed. The busy flag stops a second request while one is awaited. Each coroutine
 * holds a QPointer because the model can be destroyed during the await.
 */
#include "ui/login_model.h"

#include "api/api_area.h"
#include "app/log_line.h"

#include "api/api_error.h"
#include "api/records/login_result.h"
#include "api/records/otp_challenge.h"
#include "app/app_root.h"
#include "app/notices.h"
#include "app/persian_format.h"
#include "app/phone_format.h"

#include <QPointer>

namespace velmora {

namespace {
QString unexpectedFailureText(const std::exception& e)
{
    // A malformed answer or another fault that is not the backend's own error: the detail
    // is for the log, the screen gets words the user can act on.
    logLine(lcApi(), QStringLiteral("ورود انجام نشد: ") + QString::fromUtf8(e.what()));
    return QString::fromUtf8("پاسخ سرور قابل خواندن نبود. دوباره تلاش کن.");
}
}

// Without a root, nothing is configured and both calls stay empty, so requestCode and verify
// return early until configure is called.
LoginModel::LoginModel(QObject* parent) : QObject(parent)
{
    m_ticker.setInterval(1000);
    connect(&m_ticker, &QTimer::timeout, this, &LoginModel::tick);
    if (AppRoot* root = AppRoot::instance()) {
        AppRoot::LoginSetup setup = root->takeLoginSetup();
        configure(std::move(setup.requestCode), std::move(setup.verifyCode), std::move(setup.fingerprint),
                  std::move(setup.revokedMessage));
        // UniqueConnection keeps a second construction path from wiring the same slot twice.
        connect(this, &LoginModel::loggedIn, root, &AppRoot::onLoggedIn, Qt::UniqueConnection);
    }
}

void LoginModel::configure(RequestCode requestCode, VerifyCode verifyCode, QString fingerprint, QString revokedMessage)
{
    m_requestCode = std::move(requestCode);
    m_verifyCode = std::move(verifyCode);
    m_fingerprint = std::move(fingerprint);
    // The revoked message is shown as the first error; an empty one shows nothing.
    m_errorText = std::move(revokedMessage);
    Q_EMIT changed();
}

bool LoginModel::phoneValid() const { return isValidPhone(m_phoneText); }

QString LoginModel::codeSentLine() const
{
    // Styled text: the phone in the lighter grey.
    return QStringLiteral("یک کد ۵ رقمی به <font color=\"#ADADB8\">") + displayPhone(normalizePhone(m_phoneText))
           + QStringLiteral("</font> فرستادیم");
}

QString LoginModel::codeSentSpoken() const
{
    return QStringLiteral("یک کد ۵ رقمی به ") + displayPhone(normalizePhone(m_phoneText)) + QStringLiteral(" فرستادیم");
}

QString LoginModel::resendText() const
{
    // Zero or below means resend is allowed, so the label drops the countdown.
    if (m_remaining <= 0)
        return QStringLiteral("ارسال دوباره کد");
    // Pads to two digits, e.g. 5 seconds becomes 00:05 before the digits turn Persian.
    return QStringLiteral("ارسال دوباره کد تا ")
           + toPersianDigits(QStringLiteral("00:") + QString::number(m_remaining).rightJustified(2, u'0'));
}

QString LoginModel::editPhone(const QString& edited)
{
    m_phoneText = phoneFieldText(edited);
    Q_EMIT changed();
    return m_phoneText;
}

QString LoginModel::boxText(int index) const
{
    if (index < 0 || index >= CodeBoxes::count)
        return {};
    return toPersianDigits(m_boxes.boxText(index));
}

void LoginModel::showError(const QString& text)
{
    m_errorText = text;
    Q_EMIT changed();
}

// Honours a backend retryAfter field, e.g. "30" sets a 30-second wait; zero, negative or
// unparsable values keep the previous wait.
void LoginModel::applyRetryAfter(const QMap<QString, QString>& fields)
{
    bool ok = false;
    const int seconds = fields.value(QStringLiteral("retryAfter")).trimmed().toInt(&ok);
    if (ok && seconds > 0) {
        m_resendSeconds = seconds;
        // On the phone step no countdown runs yet, and the new wait is used once the code step
        // starts.
        if (m_codeStep)
            restartCountdown();
    }
}

void LoginModel::showDevCode(const OtpChallenge& challenge)
{
    if (challenge.devCode)
        Notices::instance().show(QStringLiteral("کد تست: ") + toPersianDigits(*challenge.devCode), devCodeNoticeMs);
}

void LoginModel::requestCode()
{
    if (!phoneValid() || m_busy || !m_requestCode)
        return;
    runRequest(false);
}

void LoginModel::resend()
{
    // Ignored while the countdown runs; the countdown restarts before the busy check, so a refused
    // resend still starts a new wait.
    if (m_remaining > 0)
        return;
    restartCountdown();
    if (m_busy || !m_requestCode)
        return;
    runRequest(true);
}

QCoro::Task<> LoginModel::runRequest(bool fromCodeStep)
{
    QPointer<LoginModel> self(this);
    m_busy = true;
    // A resend keeps any error already on the code step; a fresh request clears the phone step's
    // error.
    if (!fromCodeStep)
        m_errorText.clear();
    Q_EMIT changed();
    try {
        const OtpChallenge challenge = co_await m_requestCode(normalizePhone(m_phoneText));
        // Touching members after the await would reach freed memory if the model was deleted
        // meanwhile.
        if (!self)
            co_return;
        if (!fromCodeStep)
            m_boxes = CodeBoxes{};
        m_busy = false;
        // The countdown uses the backend's wait, so restartCountdown must come after this
        // assignment.
        m_resendSeconds = challenge.resendAfterSeconds;
        m_codeStep = true;
        Q_EMIT changed();
        restartCountdown();
        showDevCode(challenge);
    } catch (const ApiError& e) {
        if (!self)
            co_return;
        m_busy = false;
        m_errorText = e.message;
        applyRetryAfter(e.fields);
        Q_EMIT changed();
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        m_busy = false;
        showError(unexpectedFailureText(e));
    }
}

void LoginModel::changeNumber()
{
    m_boxes = CodeBoxes{};
    m_codeStep = false;
    m_errorText.clear();
    m_ticker.stop();
    Q_EMIT changed();
}

void LoginModel::editBox(int index, const QString& newText)
{
    m_boxes.edit(index, newText);
    Q_EMIT changed();
    if (codeComplete())
        verify();
}

void LoginModel::verify()
{
    // editBox calls this on every complete edit, so the busy guard prevents a second verification
    // while one is in flight.
    if (!codeComplete() || m_busy || !m_verifyCode)
        return;
    runVerify();
}

QCoro::Task<> LoginModel::runVerify()
{
    QPointer<LoginModel> self(this);
    m_busy = true;
    m_errorText.clear();
    Q_EMIT changed();
    try {
        const LoginResult result = co_await m_verifyCode(normalizePhone(m_phoneText), m_boxes.code(), m_fingerprint);
        if (!self)
            co_return;
        m_busy = false;
        // changed comes before loggedIn so QML sees busy cleared before the root reacts to the
        // login.
        Q_EMIT changed();
        Q_EMIT loggedIn(result);
    } catch (const ApiError& e) {
        if (!self)
            co_return;
        m_busy = false;
        showError(e.message);
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        m_busy = false;
        showError(unexpectedFailureText(e));
    }
}

void LoginModel::restartCountdown()
{
    // A wait of zero or less stops the timer at once, leaving resend allowed.
    m_remaining = m_resendSeconds;
    if (m_remaining > 0)
        m_ticker.start();
    else
        m_ticker.stop();
    Q_EMIT countdownChanged();
}

void LoginModel::tick()
{
    // Stopping at one rather than zero means the last tick lands exactly on zero and the timer
    // never goes negative.
    if (m_remaining <= 1) {
        m_remaining = 0;
        m_ticker.stop();
    } else {
        --m_remaining;
    }
    Q_EMIT countdownChanged();
}

}
