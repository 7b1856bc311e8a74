// The whole shell with the keyboard alone, through the program's real main window against the
// development backend (a stand-in connection, so no root is needed): sign in, pick a game,
// connect, disconnect, open every tab, dismiss a banner, open a FAQ answer, log out. Only
// Tab, Shift+Tab, Enter and Space move and act (plus the digits a user types). Every control
// the walk lands on shows the accent focus ring; the focus never gets stuck on a control that
// no longer takes input; no QML warning is printed.
#include "app/app_root.h"
#include "app/main_shell_state.h"
#include "app/settings_store.h"
#include "app/token_vault.h"
#include "app/toolkit_settings.h"
#include "app/window_options.h"
#include "connection/connection_controller.h"
#include "platform/data_protection.h"
#include "support/connection_rig.h"
#include "support/coro_test.h"
#include "support/dev_server_fixture.h"
#include "support/qml_render.h"
#include "support/screen_checks.h"
#include "support/temp_data_dir.h"
#include "ui/login_model.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>

using namespace velmora;
using namespace std::chrono_literals;

using test::allItems;
using test::isA;
using test::says;
using test::within;

namespace {
// The snack bar shows the development code after this prefix.
const QString kDevCodePrefix = QStringLiteral("کد تست: ");
// Each Tab search stops after this many presses, so a focus cycle that never reaches the match
// fails instead of looping.
constexpr int kMostTabs = 80;

// Digits in any script map to ASCII through digitValue, and everything else is dropped; "۱۲ ۳"
// becomes "123".
QString latinDigits(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        if (c.digitValue() >= 0)
            out.append(QChar(u'0' + c.digitValue()));
    }
    return out;
}
}

class ShellKeysTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<test::DevServerFixture> m_server;
    std::unique_ptr<test::TempDataDir> m_dir;
    std::unique_ptr<SettingsStore> m_store;
    std::unique_ptr<TokenVault> m_vault;
    test::ConnectionRig m_rig;
    std::unique_ptr<AppRoot> m_root;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow* m_window = nullptr;

    QQuickItem* focused() const { return m_window->activeFocusItem(); }

    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { QTest::keyClick(m_window, k, modifiers); }

    // backwards steps with Shift+Tab. The result only says whether the match took the focus within
    // kMostTabs presses.
    bool tabTo(const std::function<bool(QQuickItem*)>& match, bool backwards = false)
    {
        return test::tabTo(*m_window, match, backwards, kMostTabs) != nullptr;
    }

    // The whole item tree is scanned for the first shown MainShell. While the login screen shows
    // there is none, and the result is null.
    MainShellState* shellState() const
    {
        for (QQuickItem* item : allItems(m_window->contentItem())) {
            if (isA(item, "MainShell") && test::isShown(item))
                return item->property("shellState").value<MainShellState*>();
        }
        return nullptr;
    }

    // The scan is the same as in shellState but reads the connectionPanel property.
    QObject* panelOf() const
    {
        for (QQuickItem* item : allItems(m_window->contentItem())) {
            if (isA(item, "MainShell") && test::isShown(item))
                return item->property("connectionPanel").value<QObject*>();
        }
        return nullptr;
    }

    // The scan is the same again but reads the catalogue property.
    QObject* catalogueOf() const
    {
        for (QQuickItem* item : allItems(m_window->contentItem())) {
            if (isA(item, "MainShell") && test::isShown(item))
                return item->property("catalogue").value<QObject*>();
        }
        return nullptr;
    }

    // When no panel exists, the result is -1. The walk treats 0 as off and 2 as connected.
    int orbState() const { return panelOf() ? panelOf()->property("orbState").toInt() : -1; }

    // The match is an item whose grandparent is a NavRail and whose text is the label. Return
    // opens it, and success means the shell reports the expected tab index after the 400 ms wait.
    bool openTab(const QString& label, int tab)
    {
        if (!tabTo([&](QQuickItem* item) { return isA(item->parentItem() ? item->parentItem()->parentItem() : nullptr, "NavRail")
                                                   && says(item, label); }))
            return false;
        key(Qt::Key_Return);
        QTest::qWait(400); // the page change
        return shellState() && shellState()->currentTab() == tab;
    }

    // The screenshot goes to VELMORA_SCREENSHOT_DIR, or to the temp folder when that is unset;
    // whether the save succeeded is not checked. The layout checks that follow must find no
    // problem, and any problem is reported under the screenshot's name.
    void save(const QString& name)
    {
        const QString dir = qEnvironmentVariable("VELMORA_SCREENSHOT_DIR", QDir::tempPath());
        QDir().mkpath(dir);
        m_window->grabWindow().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
        const QStringList problems = test::screenProblems(m_window->contentItem(), m_window->size());
        QVERIFY2(problems.isEmpty(), qPrintable(name + QStringLiteral(": ") + problems.join(QStringLiteral("; "))));
    }

private Q_SLOTS:
    // The order is: server, empty data folder, store, vault, startup values pointed at the server,
    // root and its factory, then the main window. start comes last, once the window is exposed and
    // active.
    void initTestCase()
    {
        m_server = std::make_unique<test::DevServerFixture>();
        QVERIFY2(m_server->start(), qPrintable(m_server->error()));
        m_dir = std::make_unique<test::TempDataDir>();
        m_store = std::make_unique<SettingsStore>(m_dir->file("settings.json"));
        m_vault = std::make_unique<TokenVault>(*m_store, platform::createDataProtection());
        StartupValues values = readStartupValues(*m_store, *m_vault);
        values.backendUrl = m_server->baseUrl();
        m_root = std::make_unique<AppRoot>(*m_store, *m_vault, values);
        AppRoot::setInstance(m_root.get());
        // The two string arguments are ignored; every connection is built from the rig's parts
        // with its quick timing, and the revocation callback is passed through.
        m_root->setConnectionFactory([this](QString, QString, ConnectionController::Revoked onRevoked) {
            return std::make_unique<ConnectionController>(m_rig.parts(), test::ConnectionRig::quickTiming(), std::move(onRevoked));
        });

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
    // Before each test, any QML warning or any warning about activeFocusOnTab or a missing focus
    // ring fails it.
    void init()
    {
        test::failOnQmlWarnings();
        QTest::failOnWarning(QRegularExpression(QStringLiteral("activeFocusOnTab|no focus ring")));
    }
    void cleanupTestCase()
    {
        // The engine and its QML go first, then the global instance is cleared, and only then is
        // the root destroyed.
        m_engine.reset();
        AppRoot::setInstance(nullptr);
        m_root.reset();
    }

    void walksTheShellWithKeysAlone()
    {
        // Sign in: the phone field has the focus; Enter asks for the code; the code verifies.
        QVERIFY(test::waitUntil([&] { return focused() != nullptr; }));
        // Each character is sent as one key click through its Latin-1 value.
        for (const QChar c : QStringLiteral("9123456789"))
            QTest::keyClick(m_window, c.toLatin1());
        key(Qt::Key_Return);
        QString code;
        // Every shown item's text is polled for the prefix until the code after it reads as five
        // digits.
        QVERIFY(test::waitUntil([&] {
            for (QQuickItem* item : allItems(m_window->contentItem())) {
                const QString text = item->property("text").toString();
                if (text.startsWith(kDevCodePrefix) && test::isShown(item))
                    code = latinDigits(text.mid(kDevCodePrefix.size()));
            }
            return code.size() == 5;
        }));
        QTest::qWait(300);
        for (const QChar c : code)
            QTest::keyClick(m_window, c.toLatin1());
        QVERIFY(test::waitUntil([&] { return m_root->loggedIn() && shellState() != nullptr; }));
        QTest::qWait(600);

        // No game yet: the games tab opens with the search field focused. The tiles follow
        // in right-to-left reading order; Space picks one and home opens with the orb focused.
        MainShellState* shell = shellState();
        QCOMPARE(shell->currentTab(), int(MainShellState::Games));
        QVERIFY(tabTo([](QQuickItem* item) { return isA(item, "GameTile"); }));
        QQuickItem* first = focused();
        // The scene x of the first tile's top centre is recorded. In right-to-left order, the next
        // tile Tab reaches must lie further left.
        const qreal firstX = first->mapToScene(QPointF(first->width() / 2, 0)).x();
        QVERIFY(tabTo([](QQuickItem* item) { return isA(item, "GameTile"); }));
        QVERIFY2(focused()->mapToScene(QPointF(focused()->width() / 2, 0)).x() < firstX, "the next tile is to the left");
        // One Shift+Tab search must return exactly to the first tile.
        QVERIFY(tabTo([](QQuickItem* item) { return isA(item, "GameTile"); }, true));
        QCOMPARE(focused(), first);
        save(QStringLiteral("keys-games"));
        key(Qt::Key_Space);
        QVERIFY(test::waitUntil([&] { return m_root->selectedGame().has_value(); }));
        QVERIFY(test::waitUntil([&] { return shell->currentTab() == int(MainShellState::Home) && isA(focused(), "ConnectOrb"); }));

        // Connect with Enter; once on, the focus stays on the orb, where a second Enter does
        // nothing; "خاموش کن" is a Tab away and disconnects; then the focus is back on the orb.
        QVERIFY(test::waitUntil([&] { return focused()->property("tappable").toBool(); }, 10s));
        QTest::qWait(300);
        save(QStringLiteral("keys-home"));
        key(Qt::Key_Return);
        // Return on the orb must bring the panel to state 2 within ten seconds.
        QVERIFY(test::waitUntil([&] { return orbState() == 2; }, 10s));
        QTest::qWait(400);
        QVERIFY(isA(focused(), "ConnectOrb"));
        QVERIFY(test::focusRingShown(focused()));
        // A second Return while connected must leave the state at 2.
        key(Qt::Key_Return);
        QTest::qWait(600);
        QCOMPARE(orbState(), 2);
        QVERIFY(tabTo([](QQuickItem* item) { return says(item, QStringLiteral("خاموش کن")); }));
        save(QStringLiteral("keys-connected"));
        key(Qt::Key_Return);
        QVERIFY(test::waitUntil([&] { return orbState() == 0; }, 10s));
        QVERIFY(test::waitUntil([&] { return isA(focused(), "ConnectOrb"); }));

        // Dismiss a banner: its close control, then Enter.
        QObject* catalogue = catalogueOf();
        QVERIFY(catalogue);
        // At least one banner must exist. The search goes backwards to any item inside an
        // AnnouncementBanner, and Return must remove exactly one banner.
        const int banners = catalogue->property("announcements").toList().size();
        QVERIFY(banners > 0);
        QVERIFY(tabTo([](QQuickItem* item) { return within(item, "AnnouncementBanner") != nullptr; }, true));
        key(Qt::Key_Return);
        QVERIFY(test::waitUntil([&] { return catalogue->property("announcements").toList().size() == banners - 1; }));

        // Every tab from the rail, with Enter.
        QVERIFY(openTab(QStringLiteral("بازیها"), MainShellState::Games));
        QVERIFY(openTab(QStringLiteral("کنسول"), MainShellState::Console));
        QVERIFY(openTab(QStringLiteral("تنظیمات"), MainShellState::Settings));
        QVERIFY(openTab(QStringLiteral("خانه"), MainShellState::Home));
        QVERIFY(openTab(QStringLiteral("پشتیبانی"), MainShellState::Support));

        // A FAQ answer opens with Space.
        QVERIFY(tabTo([](QQuickItem* item) { return isA(item, "FaqTile"); }));
        QQuickItem* tile = focused();
        QVERIFY(!tile->property("open").toBool());
        // open is checked straight after Space with no wait, so the tile must toggle without
        // delay.
        key(Qt::Key_Space);
        QVERIFY(tile->property("open").toBool());
        QTest::qWait(400);
        save(QStringLiteral("keys-faq"));

        // Log out from the settings list.
        QVERIFY(tabTo([](QQuickItem* item) { return isA(item, "NavRail") || within(item, "NavRail"); }, true));
        QVERIFY(openTab(QStringLiteral("تنظیمات"), MainShellState::Settings));
        QVERIFY(tabTo([](QQuickItem* item) { return isA(item, "SettingsRow") && says(item, QStringLiteral("خروج از حساب")); }));
        key(Qt::Key_Return);
        QVERIFY(test::waitUntil([&] { return !m_root->loggedIn(); }));
        // After log-out, the focus must land on the phone field; any of three type names is
        // accepted for it.
        QVERIFY(test::waitUntil([&] { return isA(focused(), "TextField") || isA(focused(), "QQuickTextField") || isA(focused(), "QQuickTextInput"); }));
    }
};

int main(int argc, char** argv)
{
    test::prepareQmlRendering();
    QGuiApplication app(argc, argv);
    // Toolkit settings are applied after QGuiApplication exists and before the test object is
    // built.
    applyToolkitSettings();
    ShellKeysTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "shell_keys_test.moc"
