// The shell's catalogue work against the development backend: the banner while the backend
// cannot be reached and its retry, and dismissed announcements across a restart.
#include "app/app_root.h"
#include "app/main_shell_state.h"
#include "app/settings_store.h"
#include "app/shell_catalogue.h"
#include "app/token_vault.h"
#include "platform/data_protection.h"
#include "support/coro_test.h"
#include "support/dev_server_fixture.h"
#include "support/loopback_relay.h"
#include "support/temp_data_dir.h"

#include <QSignalSpy>
#include <QTest>
#include <QUrl>

using namespace velmora;
using namespace std::chrono_literals;

namespace {
// Each test runs against a development server behind a loopback relay, so stopping the relay makes
// the backend unreachable while the server keeps its state. init logs kPhone in on the server and
// stores the session through its own store and vault, which write it out when they leave scope.
// ProgramStart then reads that session back as start-up values, with the relay's address as the
// backend. Each ShellCatalogue is made only after ProgramStart has registered its root.
const QString kPhone = QStringLiteral("9121234567");

// One start of the program: store, vault and root over the same data folder.
struct ProgramStart
{
    // Declared first, so it is built before the vault and root that take it and destroyed after
    // them.
    SettingsStore store;
    TokenVault vault;
    std::unique_ptr<AppRoot> root;

    // Start-up values are read from the store and vault, and only the backend address is replaced.
    ProgramStart(const QString& settingsFile, const QString& backendUrl)
        : store(settingsFile)
        , vault(store, platform::createDataProtection())
    {
        StartupValues values = readStartupValues(store, vault);
        values.backendUrl = backendUrl;
        root = std::make_unique<AppRoot>(store, vault, values);
        // Registered as the global instance before start. The destructor clears it while root is
        // still alive, since members are destroyed after the destructor body runs.
        AppRoot::setInstance(root.get());
        root->start();
    }
    ~ProgramStart() { AppRoot::setInstance(nullptr); }
};

QStringList ids(const ShellCatalogue& catalogue)
{
    QStringList out;
    for (const Announcement& a : catalogue.shownAnnouncements())
        out << a.id;
    return out;
}
}

class ShellCatalogueBackendTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<test::DevServerFixture> m_server;
    // Forwards to the server's port; stopping and starting it cuts and restores the backend
    // without losing the server's state.
    std::unique_ptr<test::LoopbackRelay> m_relay;
    std::unique_ptr<test::TempDataDir> m_dir;

private Q_SLOTS:
    void init()
    {
        m_server = std::make_unique<test::DevServerFixture>();
        QVERIFY2(m_server->start(), qPrintable(m_server->error()));
        m_relay = std::make_unique<test::LoopbackRelay>(quint16(QUrl(m_server->baseUrl()).port()));
        QVERIFY(m_relay->start());
        m_dir = std::make_unique<test::TempDataDir>();
        // A session from an earlier run, as start-up finds it.
        const QString token = m_server->login(kPhone);
        QVERIFY(!token.isEmpty());
        SettingsStore store(m_dir->file("settings.json"));
        TokenVault vault(store, platform::createDataProtection());
        vault.storeSession(kPhone, token);
    }
    void cleanup()
    {
        // The relay goes before the server it forwards to, and the data folder goes last.
        m_relay.reset();
        m_server.reset();
        m_dir.reset();
    }

    void bannerWhileTheBackendIsAwayAndRetryBringsTheListBack()
    {
        // Stopped before the program starts, so the very first loads fail and raise the banner.
        m_relay->stop();
        ProgramStart program(m_dir->file("settings.json"), m_relay->baseUrl());
        MainShellState shell;
        ShellCatalogue catalogue;
        catalogue.setShellState(&shell);
        catalogue.start();
        QVERIFY(test::waitUntil([&] { return catalogue.serverUnreachable(); }, 10s));
        QVERIFY(catalogue.servers().isEmpty());

        // Still away: the retry ends and the banner stays.
        catalogue.retry();
        // retry sets retrying at once; waiting for it to drop shows that the loads ended while the
        // backend was still away.
        QVERIFY(catalogue.retrying());
        QVERIFY(test::waitUntil([&] { return !catalogue.retrying(); }, 20s));
        QVERIFY(catalogue.serverUnreachable());

        // Back: the retry fills the servers, the default exit server, the games and the
        // announcements, and the banner goes.
        QVERIFY(m_relay->start());
        catalogue.retry();
        QVERIFY(test::waitUntil([&] { return !catalogue.retrying(); }, 20s));
        QVERIFY(!catalogue.serverUnreachable());
        QVERIFY(catalogue.servers().size() >= 2);
        // The first server listed becomes the exit node, and after a flush a new store reads the
        // same id from the file.
        QCOMPARE(program.root->exitNode(), catalogue.servers().first().id);
        program.store.flush();
        QCOMPARE(SettingsStore(m_dir->file("settings.json")).readText(SettingsStore::kExitNode),
                 catalogue.servers().first().id);
        QVERIFY(!program.root->games().isEmpty());
        QVERIFY(!catalogue.shownAnnouncements().isEmpty());
    }

    void dismissedAnnouncementStaysHiddenAfterARestart()
    {
        QString dismissed;
        {
            ProgramStart program(m_dir->file("settings.json"), m_relay->baseUrl());
            ShellCatalogue catalogue;
            QSignalSpy loaded(&catalogue, &ShellCatalogue::announcementsChanged);
            catalogue.start();
            QVERIFY(loaded.wait(10000));
            const QStringList shown = ids(catalogue);
            QVERIFY2(shown.size() >= 2, qPrintable(shown.join(',')));
            // The second shown announcement is dismissed, so at least one other stays visible
            // after the restart.
            dismissed = shown.at(1);
            catalogue.dismissAnnouncement(dismissed);
            QVERIFY(!ids(catalogue).contains(dismissed));
        }
        // A second ProgramStart on the same settings file stands for a restart; the dismissed id
        // must not come back.
        ProgramStart restarted(m_dir->file("settings.json"), m_relay->baseUrl());
        ShellCatalogue catalogue;
        QSignalSpy loaded(&catalogue, &ShellCatalogue::announcementsChanged);
        catalogue.start();
        QVERIFY(loaded.wait(10000));
        const QStringList shown = ids(catalogue);
        QVERIFY(!shown.isEmpty());
        QVERIFY2(!shown.contains(dismissed), qPrintable(shown.join(',')));
    }
};

QTEST_GUILESS_MAIN(ShellCatalogueBackendTest)
#include "shell_catalogue_backend_test.moc"
