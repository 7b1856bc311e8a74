/*
 * Renders the login screen to images in three states: the phone step with a number typed, the code
 * step after the backend refuses a code, and a revoked-session message. initTestCase builds the
 * settings store, the token vault and AppRoot once, then installs the root as the shared instance
 * before any render. Each render finds the LoginModel inside the rendered item and drives it from
 * the callback. The QML wraps LoginScreen in mirrored layout for right-to-left text.
 */
#include "api/api_error.h"
#include "app/app_root.h"
#include "app/settings_store.h"
#include "app/token_vault.h"
#include "platform/data_protection.h"
#include "support/coro_test.h"
#include "support/qml_render.h"
#include "support/temp_data_dir.h"
#include "ui/login_model.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QTest>

using namespace velmora;

namespace {
const QByteArray kLogin = R"(
import QtQuick
import Velmora
Item {
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true
    LoginScreen { anchors.fill: parent }
})";

// Answers every code request with a challenge that expires in 120 seconds and has a 75-second
// resend wait; the code-step test reads that 75 back in resendText.
QCoro::Task<OtpChallenge> challenge(QString)
{
    OtpChallenge c;
    c.expiresInSeconds = 120;
    c.resendAfterSeconds = 75;
    co_return c;
}

// Refuses every code with the backend's own ApiError (invalid_code, status 400), so the code step
// has a server message to show as its error.
QCoro::Task<LoginResult> refuse(QString, QString, QString)
{
    throw ApiError("invalid_code", QString::fromUtf8("کد اشتباه است."), 400);
    co_return LoginResult{};
}
}

class LoginRenderTest : public QObject
{
    Q_OBJECT
    test::TempDataDir m_dir;
    // Declared as store, vault, root, so they are destroyed in reverse: the root and the vault,
    // both built from a reference to the store, go before it.
    std::unique_ptr<SettingsStore> m_store;
    std::unique_ptr<TokenVault> m_vault;
    std::unique_ptr<AppRoot> m_root;

private Q_SLOTS:
    void initTestCase()
    {
        m_store = std::make_unique<SettingsStore>(m_dir.file("settings.json"));
        m_vault = std::make_unique<TokenVault>(*m_store, platform::createDataProtection());
        StartupValues values;
        values.backendUrl = "http://127.0.0.1:9";
        m_root = std::make_unique<AppRoot>(*m_store, *m_vault, values);
        AppRoot::setInstance(m_root.get());
    }

    void phoneStepWithANumber()
    {
        const QImage image = test::renderQml(kLogin, QSize(1180, 740), "login-phone", {}, 500, [](QQuickItem* item) {
            auto* model = item->findChild<LoginModel*>();
            QVERIFY(model);
            model->editPhone("09123456789");
        });
        QVERIFY(!image.isNull());
    }

    void codeStepWithAnError()
    {
        const QImage image = test::renderQml(kLogin, QSize(1180, 740), "login-code", {}, 600, [](QQuickItem* item) {
            auto* model = item->findChild<LoginModel*>();
            QVERIFY(model);
            // configure swaps in the local challenge and refuse functions; the last argument is
            // left empty here and carries the message in the revoked test.
            model->configure(challenge, refuse, "f", QString());
            model->editPhone("9123456789");
            model->requestCode();
            QVERIFY(test::waitUntil([&] { return model->codeStep(); }));
            // Box 0 gets a zero-width space followed by five digits. The wait below then needs the
            // code to have been sent and refused for errorText to fill.
            model->editBox(0, QString(QChar(0x200B)) + "12345");
            QVERIFY(test::waitUntil([&] { return !model->errorText().isEmpty(); }));
            QCOMPARE(model->resendText(), QString::fromUtf8("ارسال دوباره کد تا ۰۰:۷۵"));
        });
        QVERIFY(!image.isNull());
    }

    void revokedMessageWithTheCompactBrand()
    {
        const QImage image = test::renderQml(kLogin, QSize(1180, 740), "login-revoked", {}, 500, [](QQuickItem* item) {
            auto* model = item->findChild<LoginModel*>();
            // Nothing is requested in this render, so both call slots are empty; only the message
            // in the last argument is drawn.
            model->configure({}, {}, "f", QString::fromUtf8("از دستگاه دیگری وارد شدی."));
        });
        QVERIFY(!image.isNull());
    }
};

int main(int argc, char** argv)
{
    // prepareQmlRendering runs before the QGuiApplication exists, which the QTEST_ main macros do
    // not allow, so main is written out here.
    test::prepareQmlRendering();
    QGuiApplication app(argc, argv);
    LoginRenderTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "login_render_test.moc"
