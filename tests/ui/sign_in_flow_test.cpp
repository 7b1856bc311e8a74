// Signs in through the program's real main window against the development backend, with
// key events only: the phone, Enter, the code from the snack bar, the five digits; ends on
// the shell. Then a revocation brings the login screen back with the backend's message.
// Each stage is rendered to PNG for a person to look at.
#include "app/app_root.h"
#include "app/session_reporter.h"
#include "app/settings_store.h"
#include "app/token_vault.h"
#include "app/toolkit_settings.h"
#include "app/window_options.h"
#include "platform/data_protection.h"
#include "support/coro_test.h"
#include "support/dev_server_fixture.h"
#include "support/qml_render.h"
#include "support/temp_data_dir.h"
#include "ui/login_model.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace velmora;
using namespace std::chrono_literals;

namespace {
const QString kDevCodePrefix = QStringLiteral("کد تست: ");

void collect(QQuickItem* item, QList<QQuickItem*>& out)
{
    out.append(item);
    for (QQuickItem* child : item->childItems())
        collect(child, out);
}

QList<QQuickItem*> allItems(QQuickWindow* window)
{
    QList<QQuickItem*> out;
    collect(window->contentItem(), out);
    return out;
}

// An item on screen: visible up to the root and not faded out.
bool shown(const QQuickItem* item)
{
    for (; item; item = item->parentItem()) {
        if (!item->isVisible() || item->opacity() <= 0.01)
            return false;
    }
    return true;
}

QQuickItem* shownItemWithText(QQuickWindow* window, const std::function<bool(const QString&)>& match)
{
    for (QQuickItem* item : allItems(window)) {
        const QVariant text = item->property("text");
        if (text.isValid() && match(text.toString()) && shown(item))
            return item;
    }
    return nullptr;
}

bool shellShown(QQuickWindow* window)
{
    for (QQuickItem* item : allItems(window)) {
        if (QByteArray(item->metaObject()->className()).startsWith("MainShell") && shown(item))
            return true;
    }
    return false;
}

LoginModel* loginModel(QQuickWindow* window)
{
    for (QQuickItem* item : allItems(window)) {
        if (auto* model = item->findChild<LoginModel*>(QString(), Qt::FindDirectChildrenOnly))
            return model;
    }
    return nullptr;
}

// Persian (or any Unicode) digits as Latin ones; other characters dropped.
QString latinDigits(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        if (c.digitValue() >= 0)
            out.append(QChar(u'0' + c.digitValue()));
    }
    return out;
}

// One key press and release per character, as a keyboard sends them.
void typeKeys(QQuickWindow* window, const QString& text)
{
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

void save(QQuickWindow* window, const QString& name)
{
    const QString dir = qEnvironmentVariable("VELMORA_SCREENSHOT_DIR", QDir::tempPath());
    QDir().mkpath(dir);
    QVERIFY(window->grabWindow().save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
}
}

class SignInFlowTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<test::DevServerFixture> m_server;
    std::unique_ptr<test::TempDataDir> m_dir;
    std::unique_ptr<SettingsStore> m_store;
    std::unique_ptr<TokenVault> m_vault;
    std::unique_ptr<AppRoot> m_root;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow* m_window = nullptr;

private Q_SLOTS:
    void initTestCase()
    {
        m_server = std::make_unique<test::DevServerFixture>();
        QVERIFY2(m_server->start(), qPrintable(m_server->error()));
        // An empty data folder: the first start of the program on this machine.
        m_dir = std::make_unique<test::TempDataDir>();
        m_store = std::make_unique<SettingsStore>(m_dir->file("settings.json"));
        m_vault = std::make_unique<TokenVault>(*m_store, platform::createDataProtection());
        StartupValues values = readStartupValues(*m_store, *m_vault);
        values.backendUrl = m_server->baseUrl();
        m_root = std::make_unique<AppRoot>(*m_store, *m_vault, values);
        AppRoot::setInstance(m_root.get());

        m_engine = std::make_unique<QQmlApplicationEngine>();
        m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Velmora/ui/qml/Main.qml")));
        QVERIFY(!m_engine->rootObjects().isEmpty());
        m_window = qobject_cast<QQuickWindow*>(m_engine->rootObjects().constFirst());
        QVERIFY(m_window);
        WindowOptions::apply(*m_window);
        WindowOptions::showAndFocus(*m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        m_root->start();
    }
    void cleanupTestCase()
    {
        m_engine.reset();
        AppRoot::setInstance(nullptr);
        m_root.reset();
    }

    void signsInWithKeysAlone()
    {
        QVERIFY(!m_root->loggedIn());
        // The phone field has the focus on entry.
        QVERIFY(test::waitUntil([&] { return m_window->activeFocusItem(); }));
        QQuickItem* phone = m_window->activeFocusItem();
        QCOMPARE(phone->property("placeholderText").toString(), QStringLiteral("۹۱۲ ۳۴۵ ۶۷۸۹"));

        // A leading 0 disappears as it is typed; the number is grouped in Persian digits.
        typeKeys(m_window, QStringLiteral("09123456789"));
        QCOMPARE(phone->property("text").toString(), QStringLiteral("۹۱۲ ۳۴۵ ۶۷۸۹"));
        QCOMPARE(phone->property("cursorPosition").toInt(), phone->property("text").toString().size());
        QQuickItem* proceed = shownItemWithText(m_window, [](const QString& t) { return t == QStringLiteral("ادامه"); });
        QVERIFY(proceed);
        QVERIFY(proceed->isEnabled());
        QTest::qWait(300);
        save(m_window, QStringLiteral("signin-phone"));

        QTest::keyClick(m_window, Qt::Key_Return);
        LoginModel* model = loginModel(m_window);
        QVERIFY(model);
        QVERIFY(test::waitUntil([&] { return model->codeStep(); }));
        // The development code arrives in the snack bar.
        QQuickItem* notice = nullptr;
        QVERIFY(test::waitUntil([&] {
            notice = shownItemWithText(m_window, [](const QString& t) { return t.startsWith(kDevCodePrefix); });
            return notice != nullptr;
        }));
        const QString devCode = latinDigits(notice->property("text").toString().mid(kDevCodePrefix.size()));
        QCOMPARE(devCode.size(), 5);
        QCOMPARE(m_server->requestCount(QStringLiteral("POST /api/app/auth/request-code")), 1);

        // The first box has the focus; four digits fill four boxes.
        QTest::qWait(300);
        QCOMPARE(model->focusBox(), 0);
        typeKeys(m_window, devCode.left(4));
        QCOMPARE(model->code(), devCode.left(4));
        QCOMPARE(model->focusBox(), 4);
        QVERIFY(!m_root->loggedIn());
        QTest::qWait(200);
        save(m_window, QStringLiteral("signin-code"));

        // The fifth digit verifies by itself.
        typeKeys(m_window, devCode.right(1));
        QVERIFY(test::waitUntil([&] { return m_root->loggedIn(); }));
        QCOMPARE(m_root->phoneText(), QStringLiteral("9123456789"));
        QVERIFY(test::waitUntil([&] { return shellShown(m_window) && !loginModel(m_window); }));
        QVERIFY(m_store->readText(SettingsStore::kTokenSealed));
        QTest::qWait(500);
        save(m_window, QStringLiteral("signin-shell"));
    }

    void revocationBringsTheLoginBackWithTheMessage()
    {
        QVERIFY(m_root->loggedIn() && m_root->token());
        const QString token = *m_root->token();
        QCOMPARE(m_server->post(QStringLiteral("/__dev/revoke"), {{QStringLiteral("token"), token}}).status, 200);
        const QString message = m_server->get(QStringLiteral("/api/app/me"), token).json.value(QStringLiteral("message")).toString();
        QVERIFY(!message.isEmpty());

        // The next report to the backend meets the revocation, as a connect would.
        QVERIFY(m_root->services().reporter);
        QCOMPARE(test::runTask(m_root->services().reporter->startPlaySession(QStringLiteral("skyreach-arena"), std::nullopt)),
                 std::optional<bool>(false));
        QVERIFY(test::waitUntil([&] { return !m_root->loggedIn(); }));
        QVERIFY(test::waitUntil([&] { return loginModel(m_window) && !shellShown(m_window); }));
        QCOMPARE(loginModel(m_window)->errorText(), message);
        QVERIFY(shownItemWithText(m_window, [&](const QString& t) { return t == message; }));
        QTest::qWait(500);
        save(m_window, QStringLiteral("signin-revoked"));
        QCOMPARE(m_server->requestCount(QStringLiteral("POST /api/app/auth/logout")), 0);
    }
};

int main(int argc, char** argv)
{
    test::prepareQmlRendering();
    QGuiApplication app(argc, argv);
    applyToolkitSettings();
    SignInFlowTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "sign_in_flow_test.moc"
