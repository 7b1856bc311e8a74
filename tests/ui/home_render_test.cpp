// The home tab rendered in its states: off with the network card, connecting, and
// connected with live readings, in the compact and the wide layout.
#include "app/app_root.h"
#include "app/main_shell_state.h"
#include "app/notices.h"
#include "app/settings_store.h"
#include "app/shell_catalogue.h"
#include "app/token_vault.h"
#include "app/window_activity.h"
#include "connection/connection_controller.h"
#include "connection/connection_panel.h"
#include "platform/data_protection.h"
#include "sharing/console_detector.h"
#include "sharing/sharing_values.h"
#include "support/connection_rig.h"
#include "support/coro_test.h"
#include "support/qml_render.h"
#include "support/temp_data_dir.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>

using namespace velmora;

namespace {
// A page around HomeScreen whose inputs are root properties set from C++; the compact layout is
// chosen below 700 px width, and the sharing inputs stay null unless a test sets them.
const QByteArray kHome = R"(
import QtQuick
import Velmora
Item {
    id: root
    property ConnectionPanel panel
    property ShellCatalogue catalogue
    property MainShellState shellState
    property var sharingValues: null
    property var consoleDetector: null
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true
    PageBackdrop { anchors.fill: parent }
    HomeScreen {
        anchors.fill: parent
        panel: root.panel
        catalogue: root.catalogue
        shellState: root.shellState
        compact: root.width < 700
        sharingValues: root.sharingValues
        consoleDetector: root.consoleDetector
    }
})";

// Game g1, the one the startup values and the panel sources both pick.
Game sampleGame()
{
    Game g;
    g.id = "g1";
    g.name = "Skyreach Arena";
    g.initial = "S";
    g.colorHex = "3A7BD5";
    g.enabled = true;
    return g;
}

ServerNode server(const QString& id, const QString& name, const QString& city, NodeRole role)
{
    ServerNode node;
    node.id = id;
    node.name = name;
    node.country = "DE";
    node.city = city;
    node.role = role;
    return node;
}

// Completes at once with two servers: de-fra as an exit and tr-ist as an entry, the pair the panel
// sources name.
QCoro::Task<std::optional<QList<ServerNode>>> someServers()
{
    QList<ServerNode> list;
    list.append(server("de-fra", "Frankfurt 1", "Frankfurt", NodeRole::exit));
    list.append(server("tr-ist", "Istanbul relay", "Istanbul", NodeRole::entry));
    co_return list;
}
}

class HomeRenderTest : public QObject
{
    Q_OBJECT
    test::TempDataDir m_dir;
    // Destroyed in reverse declaration order: the panel first, then catalogue, shell and
    // controller, and the rig only after the controller built from its parts.
    std::unique_ptr<SettingsStore> m_store;
    std::unique_ptr<TokenVault> m_vault;
    std::unique_ptr<AppRoot> m_root;
    test::ConnectionRig m_rig;
    std::unique_ptr<ConnectionController> m_controller;
    std::unique_ptr<MainShellState> m_shell;
    std::unique_ptr<ShellCatalogue> m_catalogue;
    std::unique_ptr<ConnectionPanel> m_panel;

    // Hands the three long-lived objects to the matching root properties of kHome as QObject
    // pointers.
    QVariantMap properties() const
    {
        return {{"panel", QVariant::fromValue<QObject*>(m_panel.get())},
                {"catalogue", QVariant::fromValue<QObject*>(m_catalogue.get())},
                {"shellState", QVariant::fromValue<QObject*>(m_shell.get())}};
    }

    // The panel's sources for game g1 through de-fra and tr-ist, on the current controller.
    ConnectionPanel::Sources panelSourcesFor()
    {
        ConnectionPanel::Sources sources;
        // Reads m_controller at each call, so a panel built from these sources uses whichever
        // controller the member holds at that moment.
        sources.controller = [this] { return m_controller.get(); };
        // No reporter is given to the panel.
        sources.reporter = [] { return nullptr; };
        sources.gameId = [] { return std::optional<QString>("g1"); };
        sources.exitNode = [] { return std::optional<QString>("de-fra"); };
        sources.viaNode = [] { return std::optional<QString>("tr-ist"); };
        sources.now = [] { return QDateTime::currentDateTimeUtc(); };
        return sources;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_store = std::make_unique<SettingsStore>(m_dir.file("settings.json"));
        StartupValues values;
        values.phone = QString("9121234567");
        values.gameId = QString("g1");
        values.exitNode = QString("de-fra");
        values.games = {sampleGame()};
        // No backend answers at this URL; the servers come from someServers instead.
        values.backendUrl = "http://127.0.0.1:9";
        m_vault = std::make_unique<TokenVault>(*m_store, platform::createDataProtection());
        m_root = std::make_unique<AppRoot>(*m_store, *m_vault, values);
        AppRoot::setInstance(m_root.get());

        // The controller runs on the rig's parts with the rig's quick timing.
        m_controller = std::make_unique<ConnectionController>(m_rig.parts(), test::ConnectionRig::quickTiming());
        m_shell = std::make_unique<MainShellState>();
        ShellCatalogue::Sources sources;
        sources.fetchServers = someServers;
        m_catalogue = std::make_unique<ShellCatalogue>(m_root.get(), sources);
        // Servers are loaded to completion before the panel is built on this catalogue.
        QVERIFY(test::runVoidTask(m_catalogue->loadServers()));

        ConnectionPanel::Sources panelSources = panelSourcesFor();
        // The home measurements are left out: the cards show their waiting state.
        m_panel = std::make_unique<ConnectionPanel>(panelSources, WindowActivity::instance(), Notices::instance());
        // The panel is wired to the same shell state and catalogue that properties() hands to the
        // page.
        m_panel->setShellState(m_shell.get());
        m_panel->setCatalogue(m_catalogue.get());
    }

    // A script error in a screen is only printed by QML; here it fails the test.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("TypeError|ReferenceError"))); }

    void cleanupTestCase()
    {
        // The panel is dropped before the controller is disposed, so no panel is left that reads
        // the disposed controller through its sources.
        m_panel.reset();
        m_controller->dispose();
    }

    void offInBothLayouts()
    {
        QVERIFY(!test::renderQml(kHome, QSize(1180, 740), "home-off-wide", properties()).isNull());
        QVERIFY(!test::renderQml(kHome, QSize(460, 900), "home-off-compact", properties()).isNull());
    }

    // Three banners at the default window size: the page scrolls, no text shrinks below
    // 11 px (the render fails on one that does).
    void threeBannersKeepTheTextsReadable()
    {
        // A catalogue of its own, with the same servers plus three announcements sharing one title
        // and body.
        ShellCatalogue::Sources sources;
        sources.fetchServers = someServers;
        sources.fetchAnnouncements = []() -> QCoro::Task<std::optional<QList<Announcement>>> {
            QList<Announcement> list;
            for (const char* id : {"a1", "a2", "a3"}) {
                Announcement a;
                a.id = QString::fromLatin1(id);
                a.title = QStringLiteral("به‌روزرسانی سرورها");
                a.body = QStringLiteral("امشب چند دقیقه سرورهای آلمان در دسترس نیستند.");
                list.append(a);
            }
            co_return list;
        };
        ShellCatalogue catalogue(m_root.get(), sources);
        QVERIFY(test::runVoidTask(catalogue.loadServers()));
        QVERIFY(test::runVoidTask(catalogue.loadAnnouncements()));
        // All three are shown, so the page must fit three banners.
        QCOMPARE(catalogue.shownAnnouncements().size(), 3);
        QVariantMap props = properties();
        // Only the catalogue is swapped; panel and shell state stay the shared ones.
        props.insert("catalogue", QVariant::fromValue<QObject*>(&catalogue));
        // The page area of the 1180 × 740 window: less the rail and the top bar.
        QVERIFY(!test::renderQml(kHome, QSize(1100, 696), "home-three-banners-wide", props).isNull());
    }

    // The console-sharing card while an Xbox is shared by cable; tapping it opens the console tab.
    void sharingCardOn()
    {
        // Sharing values without a parent; the activity and detector are local and live only for
        // this test.
        SharingValues values{nullptr};
        WindowActivity activity(nullptr);
        // Whatever it is asked about, this detect function reports one console with an address and
        // a MAC.
        const auto xbox = [](QString) -> QCoro::Task<QList<DetectedConsole>> {
            co_return QList<DetectedConsole>{{QStringLiteral("192.168.137.10"), QStringLiteral("7c-1e-52-aa-bb-cc")}};
        };
        ConsoleDetector detector(xbox, values, activity);
        detector.start();
        SharingState cable;
        cable.settings = ConsoleSettings::icsValues(QStringLiteral("1.1.1.1"));
        cable.adapter = QStringLiteral("Ethernet");
        // The sharing state is set after the detector has started; the test then waits until it
        // reports a console.
        values.setCurrentSharing(cable);
        QVERIFY(test::waitUntil([&] { return detector.detected(); }));

        QVariantMap props = properties();
        props.insert("sharingValues", QVariant::fromValue<QObject*>(&values));
        props.insert("consoleDetector", QVariant::fromValue<QObject*>(&detector));
        // The same props are rendered wide and compact, so both layouts show the card.
        QVERIFY(!test::renderQml(kHome, QSize(1180, 740), "home-sharing-on-wide", props).isNull());
        QVERIFY(!test::renderQml(kHome, QSize(460, 1000), "home-sharing-on-compact", props).isNull());
    }

    void tappingTheSharingCardOpensTheConsoleTab()
    {
        // Starting from Home makes the Console check below depend on the click.
        m_shell->setCurrentTab(MainShellState::Home);
        QVERIFY(!test::renderQml(kHome, QSize(1180, 740), "home-sharing-tap", properties(), 300, [](QQuickItem* item) {
            QQuickItem* card = nullptr;
            // QML types show up with generated class names that begin with the type name, hence
            // the prefix match; the last visible match is the one clicked.
            for (QQuickItem* child : item->findChildren<QQuickItem*>())
                if (QByteArray(child->metaObject()->className()).startsWith("SharingChip") && child->isVisible())
                    card = child;
            QVERIFY(card);
            const QPointF centre = card->mapToScene(QPointF(card->width() / 2, card->height() / 2));
            // A left click at the card's centre, in scene coordinates.
            QTest::mouseClick(item->window(), Qt::LeftButton, {}, centre.toPoint());
        }).isNull());
        // The click's effect is read from the shared shell state after the render returns.
        QCOMPARE(m_shell->currentTab(), int(MainShellState::Console));
    }

    void connectedWithReadings()
    {
        // Runs on the shared panel; the later gain test disconnects it first.
        m_panel->connectTunnel();
        QVERIFY(test::waitUntil([&] { return m_panel->state() == PingOrbState::on; }));
        for (int ms : {38, 41, 36, 44, 52, 47, 95, 61, 43, 40})
            m_panel->feedGatewayReading(PingReading(3, {ms, ms + 2, ms - 1}));
        // A reading with no samples, an unanswered round, before a last good one.
        m_panel->feedGatewayReading(PingReading(3, {}));
        m_panel->feedGatewayReading(PingReading(3, {42, 44, 40}));
        // The same connected state is rendered wide, compact and short.
        QVERIFY(!test::renderQml(kHome, QSize(1180, 740), "home-on-wide", properties(), 1200).isNull());
        QVERIFY(!test::renderQml(kHome, QSize(460, 1100), "home-on-compact", properties(), 1200).isNull());
        QVERIFY(!test::renderQml(kHome, QSize(900, 480), "home-on-short", properties(), 1200).isNull());
    }

    // Connected with the game's target measured before connecting: the card of what the
    // tunnel wins sits under the live cards.
    void connectedWithTheTunnelsGain()
    {
        // Disconnects the tunnel left on by the previous test.
        QVERIFY(test::runVoidTask(m_panel->runDisconnect()));
        PingTarget target;
        target.address = QStringLiteral("34.1.2.3");
        target.place = QStringLiteral("Frankfurt");
        m_rig.backend->targets = {target};
        // A controller of its own: the first one keeps the game's empty target list for 30 minutes.
        m_controller = std::make_unique<ConnectionController>(m_rig.parts(), test::ConnectionRig::quickTiming());
        ConnectionPanel::Sources panelSources = panelSourcesFor();
        // Measurements are filled in here, unlike the shared panel, so the gain card has a direct
        // measurement to compare with.
        HomeMeasurements::Sources& m = panelSources.measurements;
        m.linkCheck = []() -> QCoro::Task<LinkCheck> { co_return LinkCheck{}; };
        m.gameId = panelSources.gameId;
        m.gameName = [](const QString&) { return QStringLiteral("Skyreach"); };
        // Returns a task that completes at once with the one target.
        m.pingTargets = [target](const QString&) -> std::optional<QCoro::Task<QList<PingTarget>>> {
            return [](QList<PingTarget> list) -> QCoro::Task<QList<PingTarget>> { co_return list; }({target});
        };
        // The direct measurement: two rounds of four samples, all around 48 ms.
        m.measure = [target](QList<PingTarget>, std::function<bool()>) -> QCoro::Task<std::optional<TargetMeasurement>> {
            co_return TargetMeasurement{target, {PingReading(4, {48, 49, 47, 48}), PingReading(4, {48, 50, 48, 47})}};
        };
        m.now = panelSources.now;
        // Assigning the new panel destroys the previous one.
        m_panel = std::make_unique<ConnectionPanel>(panelSources, WindowActivity::instance(), Notices::instance());
        m_panel->setShellState(m_shell.get());
        m_panel->setCatalogue(m_catalogue.get());
        // Measures the target before connecting and waits for the result.
        m_panel->measurements()->refresh(true);
        QVERIFY(test::waitUntil([&] { return m_panel->measurements()->measurement().has_value(); }));

        m_panel->connectTunnel();
        QVERIFY(test::waitUntil([&] { return m_panel->state() == PingOrbState::on; }));
        // Five tunnel readings around 30 ms, each sample set centred on ms.
        for (int ms : {31, 30, 33, 29, 30})
            m_panel->feedTargetReading(PingReading(4, {ms, ms + 1, ms - 1, ms}));
        const QVariantMap gain = m_panel->gainCard();
        // The direct rounds sit around 48 ms and the tunnel rounds around 30 ms, so the card reads
        // 18 ms less.
        QCOMPARE(gain.value("text").toString(), QStringLiteral("۱۸ میلی‌ثانیه کمتر از مسیر مستقیم"));
        QVERIFY(!test::renderQml(kHome, QSize(1180, 780), "home-gain-wide", properties(), 1200).isNull());
        QVERIFY(!test::renderQml(kHome, QSize(460, 1300), "home-gain-compact", properties(), 1200).isNull());
    }
};

int main(int argc, char** argv)
{
    test::prepareQmlRendering();
    QGuiApplication app(argc, argv);
    HomeRenderTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "home_render_test.moc"
