#pragma once
#include "api/records/login_result.h"
#include "api/records/otp_challenge.h"
#include "ui/code_boxes.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <functional>

namespace velmora {
// The two login steps: the phone number that asks for a code, then the five-digit code.
// Holds every rule and text of the screens; QML only lays them out.
class LoginModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool codeStep READ codeStep NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString phoneText READ phoneText NOTIFY changed)
    Q_PROPERTY(bool phoneValid READ phoneValid NOTIFY changed)
    Q_PROPERTY(bool codeComplete READ codeComplete NOTIFY changed)
    Q_PROPERTY(int focusBox READ focusBox NOTIFY changed)
    Q_PROPERTY(QString codeSentLine READ codeSentLine NOTIFY changed)
    // The same line without its markup, for screen readers.
    Q_PROPERTY(QString codeSentSpoken READ codeSentSpoken NOTIFY changed)
    Q_PROPERTY(int remainingSeconds READ remainingSeconds NOTIFY countdownChanged)
    Q_PROPERTY(QString resendText READ resendText NOTIFY countdownChanged)

public:
    using RequestCode = std::function<QCoro::Task<OtpChallenge>(QString phone)>;
    using VerifyCode = std::function<QCoro::Task<LoginResult>(QString phone, QString code, QString fingerprint)>;

    // Takes the backend calls, the fingerprint and the revoked message from the root.
    explicit LoginModel(QObject* parent = nullptr);
    // For tests and for the root: the calls and values to use.
    void configure(RequestCode requestCode, VerifyCode verifyCode, QString fingerprint, QString revokedMessage);

    bool codeStep() const { return m_codeStep; }
    bool busy() const { return m_busy; }
    QString errorText() const { return m_errorText; }
    QString phoneText() const { return m_phoneText; }
    bool phoneValid() const;
    bool codeComplete() const { return m_boxes.code().size() == CodeBoxes::count; }
    int focusBox() const { return m_boxes.focus; }
    QString codeSentLine() const;
    QString codeSentSpoken() const;
    int remainingSeconds() const { return m_remaining; }
    int resendSeconds() const { return m_resendSeconds; }
    QString resendText() const;
    QString code() const { return m_boxes.code(); }

    // Rewrites the phone field after an edit and returns its new text.
    Q_INVOKABLE QString editPhone(const QString& edited);
    Q_INVOKABLE void requestCode();
    Q_INVOKABLE void changeNumber();
    // Applies an edit of one code box; verification starts by itself at the fifth digit.
    Q_INVOKABLE void editBox(int index, const QString& newText);
    // The spacer and the box's digit, in Persian digits.
    Q_INVOKABLE QString boxText(int index) const;
    Q_INVOKABLE void verify();
    Q_INVOKABLE void resend();

    static constexpr int devCodeNoticeMs = 8000;

Q_SIGNALS:
    void changed();
    void countdownChanged();
    void loggedIn(const velmora::LoginResult& result);

private:
    QCoro::Task<> runRequest(bool fromCodeStep);
    QCoro::Task<> runVerify();
    void showError(const QString& text);
    void applyRetryAfter(const QMap<QString, QString>& fields);
    void showDevCode(const OtpChallenge& challenge);
    void restartCountdown();
    void tick();

    RequestCode m_requestCode;
    VerifyCode m_verifyCode;
    QString m_fingerprint;
    bool m_codeStep = false;
    bool m_busy = false;
    QString m_errorText;
    QString m_phoneText;
    CodeBoxes m_boxes;
    int m_resendSeconds = 60;
    int m_remaining = 0;
    QTimer m_ticker;
};

}
