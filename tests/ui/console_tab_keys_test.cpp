// The console tab of the program's real main window, driven with the keyboard alone against a
// connected client, as root: a "console" network namespace hangs on a veth pair; the client
// signs in and connects through the development backend and engine; the console tab, over the
// process-wide sharing controller, is walked with Tab to the veth adapter and the main switch.
// It shows the values in Persian digits, copies them with ASCII digits, keeps sharing while
// the user is on the home tab, opens again from the home card and turns sharing off.
#include "app/app_root.h"
#include "app/main_shell_state.h"
#include "app/notices.h"
#include "app/settings_store.h"
#include "app/startup_values.h"
#include "app/token_vault.h"
#include "app/toolkit_settings.h"
#include "app/window_activity.h"
#include "app/window_event_bridge.h"
#include "app/window_options.h"
#include "connection/connection_factory.h"
#include "platform/data_protection.h"
#include "sharing/console_detector.h"
#include "sharing/console_sharing.h"
#include "sharing/sharing_values.h"
#include "support/coro_test.h"
#include "support/dev_seed.h"
#include "support/dev_server_fixture.h"
#include "support/network_namespace.h"
#include "support/qml_render.h"
#include "support/screen_checks.h"
#include "support/temp_data_dir.h"
#include "ui/console/console_screen_model.h"
#include "app/persian_format.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using namespace std::chrono_literals;

using test::allItems;
using test::isA;
using test::isShown;
using test::says;

namespace {

const QString kPhone = QStringLiteral("9121234567");
using namespace test::seed;
const QString kAdapter = QStringLiteral("console0");
const QString kShareToggle = QStringLiteral("share-toggle");
const QRegularExpression kAsciiAddress(QStringLiteral("^[0-9]{1,3}(\\.[0-9]{1,3}){3}$"));
const QRegularExpression kAsciiDigit(QStringLiteral("[0-9]"));

QString console()
{
    return QStringLiteral("velmora-tab-console-%1").arg(QCoreApplication::applicationPid());
}

// The event loop keeps running meanwhile: the backend lives in this process.
struct Run
{
    int exitCode = -1;
    QString output;
};

Run run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!test::waitUntil([&] { return process.state() == QProcess::NotRunning; }, 15s)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, QString::fromUtf8(process.readAll())};
}

bool named(const QQuickItem* item, const QString& name)
{
    return item && item->objectName() == name;
}

}

class ConsoleTabKeysTest : public QObject
{
    Q_OBJECT
    test::TempDataDir m_data; // before anything reads the application support folder
    QTemporaryDir m_run;
    test::DevServerFixture m_backend;
    std::unique_ptr<SettingsStore> m_store;
    std::unique_ptr<TokenVault> m_vault;
    std::unique_ptr<AppRoot> m_root;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow* m_window = nullptr;

    QQuickItem* focused() const { return m_window->activeFocusItem(); }
    void key(Qt::Key k) { QTest::keyClick(m_window, k); }
    bool tabTo(const std::function<bool(QQuickItem*)>& match, bool backwards = false)
    {
        return test::tabTo(*m_window, match, backwards) != nullptr;
    }
    bool tabTo(const QString& name, bool backwards = false)
    {
        return tabTo([&](QQuickItem* item) { return named(item, name); }, backwards);
    }

    QQuickItem* shownItem(const char* qmlType) const
    {
        for (QQuickItem* item : allItems(m_window->contentItem())) {
            if (isA(item, qmlType) && isShown(item))
                return item;
        }
        return nullptr;
    }
    MainShellState* shellState() const
    {
        QQuickItem* shell = shownItem("MainShell");
        return shell ? shell->property("shellState").value<MainShellState*>() : nullptr;
    }
    int orbState() const
    {
        QQuickItem* shell = shownItem("MainShell");
        QObject* panel = shell ? shell->property("connectionPanel").value<QObject*>() : nullptr;
        return panel ? panel->property("orbState").toInt() : -1;
    }
    ConsoleScreenModel* page() const
    {
        QQuickItem* screen = shownItem("ConsoleScreen");
        return screen ? screen->property("model").value<ConsoleScreenModel*>() : nullptr;
    }

    // The values the manual block shows, by label, as a person reads them on the screen.
    QHash<QString, QString> shownValues() const
    {
        QHash<QString, QString> out;
        for (QQuickItem* row : allItems(m_window->contentItem())) {
            if (!isA(row, "ValueRow") || !isShown(row))
                continue;
            const QString label = row->property("entry").toMap().value(QStringLiteral("label")).toString();
            for (QQuickItem* inner : allItems(row)) {
                if (isA(inner, "QQuickTextEdit") && isShown(inner))
                    out.insert(label, inner->property("text").toString());
            }
        }
        return out;
    }

    bool openTab(const QString& label, int tab)
    {
        if (!tabTo([&](QQuickItem* item) { return test::within(item, "NavRail") && says(item, label); }))
            return false;
        key(Qt::Key_Return);
        QTest::qWait(400); // the page change
        return shellState() && shellState()->currentTab() == tab;
    }

    void save(const QString& name)
    {
        const QString dir = qEnvironmentVariable("VELMORA_SCREENSHOT_DIR", QDir::tempPath());
        QDir().mkpath(dir);
        m_window->grabWindow().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
        const QStringList problems = test::screenProblems(m_window->contentItem(), m_window->size());
        QVERIFY2(problems.isEmpty(), qPrintable(name + QStringLiteral(": ") + problems.join(QStringLiteral("; "))));
    }

    QString diagnosis() const
    {
        const ConsoleSharing& sharing = ConsoleSharing::instance();
        return QStringLiteral("error: %1, notice: %2, busy: %3, adapters: %4")
            .arg(sharing.errorText(), sharing.noticeText())
            .arg(sharing.busy())
            .arg(sharing.adapters().size());
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("VELMORA_RUN_DIR", m_run.path().toUtf8());
        // The console's namespace and the cable.
        run("ip", {"netns", "del", console()});
        QCOMPARE(run("ip", {"netns", "add", console()}).exitCode, 0);
        QCOMPARE(run("ip", {"link", "add", kAdapter, "type", "veth", "peer", "name", "eth0", "netns", console()}).exitCode, 0);
        QCOMPARE(run("ip", {"netns", "exec", console(), "ip", "link", "set", "dev", "eth0", "up"}).exitCode, 0);
        QCOMPARE(run("ip", {"link", "set", "dev", kAdapter, "up"}).exitCode, 0);

        // A signed-in client with a game and an exit server chosen, as a restart finds it.
        QVERIFY2(m_backend.start(), qPrintable(m_backend.error()));
        const QString token = m_backend.login(kPhone);
        QVERIFY(!token.isEmpty());
        m_store = std::make_unique<SettingsStore>(m_data.file("settings.json"));
        m_vault = std::make_unique<TokenVault>(*m_store, platform::createDataProtection());
        StartupValues values = readStartupValues(*m_store, *m_vault);
        values.backendUrl = m_backend.baseUrl();
        values.phone = kPhone;
        values.token = token;
        values.gameId = kGame;
        values.exitNode = kExitNode;
        m_root = std::make_unique<AppRoot>(*m_store, *m_vault, values);
        AppRoot::setInstance(m_root.get());
        // The real connection; only the engine comes from the build folder.
        m_root->setConnectionFactory([](QString token, QString baseUrl, ConnectionController::Revoked onRevoked) {
            ConnectionSetup setup;
            setup.engine.executablePath = qEnvironmentVariable("VELMORA_BINARY_DIR") + "/src/velmora";
            setup.engine.engineDirectory = qEnvironmentVariable("VELMORA_BINARY_DIR") + "/src";
            return makeConnectionController(std::move(token), std::move(baseUrl), std::move(onRevoked), setup);
        });
        ConsoleDetector::instance().start();

        m_engine = std::make_unique<QQmlApplicationEngine>();
        m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Velmora/ui/qml/Main.qml")));
        QVERIFY(!m_engine->rootObjects().isEmpty());
        m_window = qobject_cast<QQuickWindow*>(m_engine->rootObjects().constFirst());
        QVERIFY(m_window);
        WindowOptions::apply(*m_window);
        new WindowEventBridge(*m_window, WindowActivity::instance());
        WindowOptions::showAndFocus(*m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        m_root->start();
    }
    void init()
    {
        test::failOnQmlWarnings();
        QTest::failOnWarning(QRegularExpression(QStringLiteral("activeFocusOnTab|no focus ring")));
    }
    void cleanupTestCase()
    {
        if (m_root)
            test::runVoidTask(m_root->disconnectForExit(), 30s);
        m_engine.reset();
        AppRoot::setInstance(nullptr);
        m_root.reset();
        run("ip", {"netns", "del", console()});
    }

    void sharesTheTunnelWithTheKeyboardAlone()
    {
        // The game from the list (the stored choice holds once the list has it), then connect
        // from home: the orb has the focus and Enter connects.
        QVERIFY(test::waitUntil([&] { return shellState() != nullptr; }, 10s));
        if (shellState()->currentTab() == int(MainShellState::Games)) {
            QVERIFY(tabTo([](QQuickItem* item) {
                return isA(item, "GameTile") && item->property("game").toMap().value("id").toString() == kGame;
            }));
            key(Qt::Key_Space);
        }
        QVERIFY(test::waitUntil([&] { return shellState()->currentTab() == int(MainShellState::Home); }, 10s));
        QVERIFY(test::waitUntil([&] { return isA(focused(), "ConnectOrb") && focused()->property("tappable").toBool(); }, 15s));
        key(Qt::Key_Return);
        QVERIFY(test::waitUntil([&] { return orbState() == 2; }, 40s));
        ConsoleSharing& sharing = ConsoleSharing::instance();
        QVERIFY(sharing.connected());

        // The console tab from the rail; it opens the controller, which lists the veth.
        QVERIFY(openTab(QStringLiteral("کنسول"), MainShellState::Console));
        ConsoleScreenModel* model = page();
        QVERIFY(model);
        QVERIFY(sharing.isOpen());
        QVERIFY2(test::waitUntil([&] {
            const auto& adapters = sharing.adapters();
            return !sharing.refreshing()
                && std::any_of(adapters.begin(), adapters.end(), [](const auto& a) { return a.name == kAdapter; });
        }, 20s), qPrintable(diagnosis()));
        QVERIFY(!model->running());

        // Forward from the rail: the main switch comes before the adapter rows; Space picks the veth.
        QVERIFY(tabTo("adapter-" + kAdapter));
        key(Qt::Key_Space);
        QCOMPARE(sharing.selectedAdapterName(), kAdapter);
        QVERIFY(test::waitUntil([&] { return model->switchEnabled(); }));
        QVERIFY(tabTo(kShareToggle, true));
        QCOMPARE(focused()->property("label").toString(), QStringLiteral("اشتراک با کنسول"));

        // On through "share-toggle" with Space.
        key(Qt::Key_Space);
        QVERIFY2(test::waitUntil([&] { return model->running() && !model->busy() && !sharing.dnsStarting(); }, 30s),
                 qPrintable(diagnosis()));
        QVERIFY2(model->error().isEmpty(), qPrintable(model->error()));
        QVERIFY(sharing.settings());
        QVERIFY(sharing.consoleDns());
        QVERIFY(focused()->property("checked").toBool());
        QVERIFY(says(shownItem("SharingHeaderCard"), QStringLiteral("\u200Fروشن است — منتظرِ کنسول")));

        // The shown values: Persian digits of what the controller holds.
        QTest::qWait(300);
        const QHash<QString, QString> values = shownValues();
        const ConsoleSettings settings = *sharing.settings();
        const QString dns = *sharing.consoleDns();
        QCOMPARE(values.value("IP Address"), toPersianDigits(settings.address));
        QCOMPARE(values.value("Subnet Mask"), toPersianDigits(settings.mask));
        QCOMPARE(values.value("Gateway"), toPersianDigits(settings.gateway));
        QCOMPARE(values.value("DNS"), toPersianDigits(dns));
        QCOMPARE(values.value("MTU"), toPersianDigits(QStringLiteral("1384")));
        for (const QString& shown : values)
            QVERIFY2(!shown.contains(kAsciiDigit), qPrintable(shown));
        // The cable's own address is the console's gateway.
        QVERIFY(run("ip", {"-4", "addr", "show", "dev", kAdapter}).output.contains(settings.gateway + '/'));
        save(QStringLiteral("console-tab-sharing"));

        // While sharing runs only the main switch and the copy buttons act: Tab from the
        // switch passes no chip, method switch or adapter row on the way to the copy buttons.
        QVERIFY(tabTo([](QQuickItem* item) {
            return item->objectName().startsWith("copy-") || item->objectName().startsWith("adapter-")
                || item->objectName().startsWith("mode-") || item->objectName().endsWith("-toggle");
        }));
        QCOMPARE(focused()->objectName(), QStringLiteral("copy-IP Address"));

        // Enter copies the address with ASCII digits and says so for a moment.
        QSignalSpy notices(&Notices::instance(), &Notices::posted);
        QGuiApplication::clipboard()->clear();
        key(Qt::Key_Return);
        QCOMPARE(QGuiApplication::clipboard()->text(), settings.address);
        QVERIFY(kAsciiAddress.match(QGuiApplication::clipboard()->text()).hasMatch());
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.first().at(0).toString(), QStringLiteral("IP Address کپی شد."));
        QCOMPARE(notices.first().at(1).toInt(), 4000);
        QVERIFY(test::waitUntil([&] { return test::shownTexts(m_window->contentItem()).contains(persianDisplay("IP Address کپی شد.")); }));

        // Space on the DNS row copies the console's DNS address.
        QVERIFY(tabTo("copy-DNS"));
        key(Qt::Key_Space);
        QCOMPARE(QGuiApplication::clipboard()->text(), dns);
        QVERIFY(kAsciiAddress.match(QGuiApplication::clipboard()->text()).hasMatch());

        // Leaving the tab stops nothing: home's card says sharing runs; Enter on it comes back
        // to the console tab.
        QVERIFY(tabTo([](QQuickItem* item) { return test::within(item, "NavRail") != nullptr; }, true));
        QVERIFY(openTab(QStringLiteral("خانه"), MainShellState::Home));
        QVERIFY(!sharing.isOpen());
        QVERIFY(sharing.running());
        QVERIFY(SharingValues::instance().currentSharing().has_value());
        QVERIFY(tabTo([](QQuickItem* item) { return isA(item, "SharingChip"); }));
        QVERIFY2(says(focused(), QStringLiteral("همان مسیر و همان پینگ")), qPrintable(test::shownTexts(focused()).join('|')));
        QVERIFY(says(focused(), QStringLiteral("روشن")));
        QTest::qWait(300);
        save(QStringLiteral("console-tab-home-card-sharing"));
        key(Qt::Key_Return);
        QVERIFY(test::waitUntil([&] { return shellState()->currentTab() == int(MainShellState::Console); }));
        // The main switch acts while sharing runs, so it takes the focus.
        QVERIFY(test::waitUntil([&] { return named(focused(), kShareToggle); }));
        // The focus lands before the page has begun to fade in.
        QVERIFY(test::waitUntil([&] { return (model = page()) != nullptr; }));
        QVERIFY(model->running());

        // Off through the same switch once it takes input (coming back refreshes the adapters,
        // and the switch shows that as busy); the cable is left as it was.
        QVERIFY2(test::waitUntil([&] { return focused()->property("acts").toBool(); }, 20s), qPrintable(diagnosis()));
        key(Qt::Key_Space);
        QVERIFY2(test::waitUntil([&] { return !model->running() && !model->busy(); }, 30s), qPrintable(diagnosis()));
        QVERIFY2(model->error().isEmpty(), qPrintable(model->error()));
        QVERIFY(!SharingValues::instance().currentSharing());
        QVERIFY(!focused()->property("checked").toBool());
        QVERIFY(!run("ip", {"-4", "addr", "show", "dev", kAdapter}).output.contains(settings.gateway + '/'));
        QVERIFY(shownValues().value("IP Address").isEmpty()); // the manual block is gone
    }
};

int main(int argc, char* argv[])
{
    if (::geteuid() != 0) {
        std::puts("skipped: this test needs root for its network namespaces");
        return velmora::test::NetworkNamespace::kSkipCode;
    }
    velmora::test::NetworkNamespace space;
    if (!space.entered())
        return 1;
    test::prepareQmlRendering();
    QGuiApplication app(argc, argv);
    applyToolkitSettings();
    ConsoleTabKeysTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "console_tab_keys_test.moc"
