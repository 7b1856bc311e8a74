// The real console tab driven with the keyboard against a connected client, as root: a
// "console" namespace hangs on a veth pair; the client connects through the development
// backend and engine; the tab, over the real sharing controller, is walked with Tab to the
// veth adapter and the main switch, shows the values in Persian digits, copies one with
// ASCII digits and turns sharing off again.
#include "app/window_activity.h"
#include "connection/cancel_token.h"
#include "connection/connection_factory.h"
#include "connection/console_sharing_inputs.h"
#include "sharing/console_detector.h"
#include "sharing/console_route_journal.h"
#include "sharing/console_sharing.h"
#include "sharing/sharing_state_file.h"
#include "sharing/sharing_values.h"
#include "support/coro_test.h"
#include "support/dev_server_fixture.h"
#include "support/network_namespace.h"
#include "support/qml_render.h"
#include "support/temp_data_dir.h"
#include "ui/app_fonts.h"
#include "ui/console/console_screen_model.h"
#include "ui/console/console_sharing_source.h"
#include "ui/persian_format.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

const QString kGame = QStringLiteral("skyreach-arena");
const QString kExitNode = QStringLiteral("de-fra");
const QString kAdapter = QStringLiteral("console0");

// The screen under test with layout mirroring on for it and every child, so the Tab order and
// layout are the right-to-left ones; the screen's objectName "screen" is how the test finds its
// model.
const QByteArray kScreen = R"(
import QtQuick
import Velmora
Item {
    id: root
    property ConsoleScreenSource source
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true
    PageBackdrop { anchors.fill: parent }
    ConsoleScreen { objectName: "screen"; anchors.fill: parent; source: root.source }
})";

// The process id in the name gives two runs at once two different namespaces.
QString console()
{
    return QStringLiteral("velmora-tab-console-%1").arg(QCoreApplication::applicationPid());
}

// Returns the exit code, or -1 when the program crashed or ran past 15 seconds, in which case it
// is killed first; waitForFinished blocks, so no events are handled meanwhile.
int run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(15000)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// An empty name when nothing has the focus, so tabTo can never match a control by its name then.
QString focused(QQuickWindow& window)
{
    QQuickItem* item = window.activeFocusItem();
    return item ? item->objectName() : QString();
}

// Tabs forward until the named control has the focus; false after a full round without it.
bool tabTo(QQuickWindow& window, const QString& name)
{
    // Thirty presses bound the walk; the check comes before each press, so a control that already
    // has the focus costs none.
    for (int i = 0; i < 30; ++i) {
        if (focused(window) == name)
            return true;
        QTest::keyClick(&window, Qt::Key_Tab);
    }
    return false;
}

}

class ConsoleTabE2eTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The namespace gets the veth peer as its eth0 and the host keeps kAdapter; both ends must be
    // up before the detector can list the adapter.
    void initTestCase()
    {
        qputenv("VELMORA_RUN_DIR", m_run.path().toUtf8());
        // The result is ignored: this only clears a namespace left with the same name and fails
        // when there is none.
        run("ip", {"netns", "del", console()});
        QCOMPARE(run("ip", {"netns", "add", console()}), 0);
        QCOMPARE(run("ip", {"link", "add", kAdapter, "type", "veth", "peer", "name", "eth0", "netns", console()}), 0);
        QCOMPARE(run("ip", {"netns", "exec", console(), "ip", "link", "set", "dev", "eth0", "up"}), 0);
        QCOMPARE(run("ip", {"link", "set", "dev", kAdapter, "up"}), 0);

        QVERIFY2(m_backend.start(), qPrintable(m_backend.error()));
        const QString token = m_backend.login(QStringLiteral("9121234567"));
        QVERIFY(!token.isEmpty());
        ConnectionSetup setup;
        setup.engine.executablePath = qEnvironmentVariable("VELMORA_BINARY_DIR") + "/src/velmora";
        setup.engine.engineDirectory = qEnvironmentVariable("VELMORA_BINARY_DIR") + "/src";
        // The engine binary and its folder come from the build tree named by VELMORA_BINARY_DIR.
        m_connection = makeConnectionController(token, m_backend.baseUrl(), {}, setup);
    }

    void cleanupTestCase()
    {
        // m_connection stays null when initTestCase failed before creating it, hence the check.
        if (m_connection)
            test::runVoidTask(m_connection->disconnect(), 20s);
        run("ip", {"netns", "del", console()});
    }

    void shareThroughTheTabWithTheKeyboard()
    {
        QVERIFY(test::runTask(m_connection->connect(CancelToken::make(), kGame, kExitNode, std::nullopt), 30s));

        SharingValues& values = SharingValues::instance();
        // The detector is started before the controller, which takes it along with the shared
        // values and window activity.
        ConsoleDetector detector(SharingComponents::forSystem().neighbours, values, WindowActivity::instance());
        detector.start();
        // Each line the controller logs is kept in m_log so a failed wait below can print them.
        ConsoleSharing sharing(SharingComponents::forSystem(), [this](const QString& line) { m_log << line; },
                               SharingStateFile::instance(), ConsoleRouteJournal::instance(), detector, values,
                               WindowActivity::instance());
        sharing.setInputs(consoleSharingInputs(m_connection.get()));
        ConsoleSharingSource source(sharing);

        loadApplicationFonts();
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData(kScreen, QUrl(QStringLiteral("qrc:/velmora_test/console_tab.qml")));
        QQuickWindow window;
        window.resize(1180, 900);
        // Passing source as an initial property sets it before the component completes, so
        // ConsoleScreen never binds to a null source.
        std::unique_ptr<QObject> object(component.createWithInitialProperties(
            {{"source", QVariant::fromValue<QObject*>(&source)}}));
        auto* root = qobject_cast<QQuickItem*>(object.get());
        QVERIFY2(root, qPrintable(component.errorString()));
        root->setParentItem(window.contentItem());
        root->setSize(window.size());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Key clicks go to the active focus item, which needs an active window.
        window.requestActivate();
        auto* page = qobject_cast<ConsoleScreenModel*>(root->findChild<QQuickItem*>("screen")->property("model").value<QObject*>());
        QVERIFY(page);

        // Shown: the controller is open and lists the veth.
        QVERIFY(sharing.isOpen());
        // The adapter list is filled asynchronously; the walk to the veth row only works once it
        // is there and no refresh is running.
        QVERIFY(test::waitUntil([&] { return !sharing.refreshing() && !sharing.adapters().isEmpty(); }, 20s));
        QVERIFY(tabTo(window, "adapter-" + kAdapter));
        // Space selects the focused adapter row, which enables the main switch.
        QTest::keyClick(&window, Qt::Key_Space);
        QCOMPARE(sharing.selectedAdapterName(), kAdapter);
        QVERIFY(page->switchEnabled());

        QVERIFY(tabTo(window, "share-toggle"));
        QTest::keyClick(&window, Qt::Key_Space);
        // Running alone is not enough: the wait also needs the switch idle and the console DNS
        // started before the values are read.
        QVERIFY2(test::waitUntil([&] { return page->running() && !page->busy() && !sharing.dnsStarting(); }, 30s),
                 qPrintable(page->error() + '\n' + m_log.join('\n')));
        QVERIFY2(page->error().isEmpty(), qPrintable(page->error()));
        QVERIFY(sharing.consoleDns());

        // The shown values: Persian digits of what the controller holds.
        const QVariantList rows = page->manualRows();
        // Five manual rows; row 0 holds the address and row 3 the DNS, each with its raw value and
        // a shown value in Persian digits.
        QCOMPARE(rows.size(), 5);
        const QVariantMap address = rows.at(0).toMap();
        QCOMPARE(address.value("value").toString(), sharing.settings()->address);
        QCOMPARE(address.value("shown").toString(), toPersianDigits(sharing.settings()->address));
        QCOMPARE(rows.at(3).toMap().value("value").toString(), *sharing.consoleDns());
        QCOMPARE(page->statusText(), QStringLiteral("روشن است — منتظرِ کنسول"));
        // A short pause so the rendered frame is current before it is saved.
        QTest::qWait(300);
        window.grabWindow().save(qEnvironmentVariable("VELMORA_SCREENSHOT_DIR", QDir::tempPath()) + "/console-tab-e2e-running.png");

        // Copy the address with the keyboard: ASCII digits on the clipboard.
        QGuiApplication::clipboard()->clear();
        // Copy buttons are named "copy-" followed by the row label.
        QVERIFY(tabTo(window, "copy-IP Address"));
        QTest::keyClick(&window, Qt::Key_Return);
        QCOMPARE(QGuiApplication::clipboard()->text(), sharing.settings()->address);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("192.168.137.10"));

        // Off again through the same switch; leaving the tab afterwards stops nothing more.
        QVERIFY(tabTo(window, "share-toggle"));
        QTest::keyClick(&window, Qt::Key_Space);
        // Turning off is asynchronous as well; afterwards no sharing may remain in the shared
        // values.
        QVERIFY(test::waitUntil([&] { return !page->running() && !page->busy(); }, 30s));
        QVERIFY(!values.currentSharing());
        // Destroying the screen must close the controller, as the next check shows.
        object.reset();
        QVERIFY(!sharing.isOpen());
    }

private:
    // Declared first, so the temporary data folder exists before the backend fixture is
    // constructed.
    test::TempDataDir m_data;
    QTemporaryDir m_run;
    test::DevServerFixture m_backend;
    std::unique_ptr<ConnectionController> m_connection;
    QStringList m_log;
};

int main(int argc, char* argv[])
{
    // Without root the test reports the skip code instead of failing.
    if (::geteuid() != 0) {
        std::puts("skipped: this test needs root for its network namespaces");
        return velmora::test::NetworkNamespace::kSkipCode;
    }
    velmora::test::NetworkNamespace space;
    if (!space.entered())
        return 1;
    // Rendering is prepared before QGuiApplication is created.
    test::prepareQmlRendering();
    QGuiApplication app(argc, argv);
    ConsoleTabE2eTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "console_tab_e2e_test.moc"
