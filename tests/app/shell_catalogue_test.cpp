/*
 * Tests ShellCatalogue, which loads servers, announcements and games through a Sources struct of
 * coroutine callbacks. It keeps the unreachable banner, retry state, default exit node, dismissed
 * announcements and chosen game in step with AppRoot and MainShellState. FakeBackend fills those
 * callbacks, counts calls and can hold each one for a delay, so tests can see which loads ran, how
 * many overlapped and what a failure changes. Each test gets a fresh data folder, store, vault and
 * root, and a new root over the same folder stands for a restart.
 */
#include "app/shell_catalogue.h"

#include "api/api_error.h"
#include "app/app_root.h"
#include "app/main_shell_state.h"
#include "app/settings_store.h"
#include "app/token_vault.h"
#include "platform/data_protection.h"
#include "support/coro_test.h"
#include "support/temp_data_dir.h"

#include <QSignalSpy>
#include <QTest>
#include <qcorotimer.h>
#include <stdexcept>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

// Failed games fetches seen in the log: the fetch a new set of clients starts cannot be
// awaited from outside, and must end before its settings store goes.
int g_gamesFetchFailures = 0;
QtMessageHandler g_previousHandler = nullptr;
// Counts log messages that carry the games fetch failure text, then passes every message on to the
// handler it replaced so output still appears.
void countGamesFetchFailures(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.contains(QStringLiteral("فهرست بازی")))
        ++g_gamesFetchFailures;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}
ServerNode node(const QString& id, NodeRole role)
{
    ServerNode n;
    n.id = id;
    n.name = id;
    n.country = QStringLiteral("DE");
    n.role = role;
    return n;
}

Announcement announcement(const QString& id)
{
    Announcement a;
    a.id = id;
    a.title = id;
    a.body = QStringLiteral("body");
    a.enabled = true;
    return a;
}

Game game(const QString& id)
{
    Game g;
    g.id = id;
    g.name = id;
    g.initial = id.left(1);
    g.colorHex = QStringLiteral("3FA7F5");
    return g;
}

// What the fake backend answers next; each call is counted and can be held for a while.
struct FakeBackend
{
    // answer returns serverList, apiError throws the backend's ApiError, otherError throws another
    // exception, and none returns no value.
    enum class Servers { answer, apiError, otherError, none };
    Servers servers = Servers::answer;
    QList<ServerNode> serverList;
    QList<Announcement> announcements;
    std::chrono::milliseconds delay{0};
    int serverCalls = 0;
    int announcementCalls = 0;
    int gameCalls = 0;
    // running is how many fake calls are held right now; mostAtOnce keeps its highest value, so
    // three overlapping loads show as 3.
    int running = 0;
    int mostAtOnce = 0;

    // Each callback captures this, so the FakeBackend must outlive the catalogue; init reassigns
    // m_backend in place, which keeps the address valid.
    ShellCatalogue::Sources sources()
    {
        ShellCatalogue::Sources s;
        s.fetchServers = [this]() -> QCoro::Task<std::optional<QList<ServerNode>>> {
            ++serverCalls;
            co_await hold();
            switch (servers) {
            case Servers::apiError:
                throw ApiError(QStringLiteral("network"), QStringLiteral("no answer"));
            case Servers::otherError:
                throw std::runtime_error("malformed");
            case Servers::none:
                co_return std::nullopt;
            case Servers::answer:
                break;
            }
            auto copy = serverList; // co_return of a member would move out of it
            co_return copy;
        };
        s.fetchAnnouncements = [this]() -> QCoro::Task<std::optional<QList<Announcement>>> {
            ++announcementCalls;
            co_await hold();
            auto copy = announcements;
            co_return copy;
        };
        s.refreshGames = [this]() -> QCoro::Task<> {
            ++gameCalls;
            co_await hold();
        };
        s.baseUrl = [] { return QStringLiteral("http://127.0.0.1:1"); };
        return s;
    }

    // Every fake call passes through here; with a zero delay it does not sleep.
    QCoro::Task<> hold()
    {
        ++running;
        mostAtOnce = std::max(mostAtOnce, running);
        if (delay.count() > 0)
            co_await QCoro::sleepFor(delay);
        --running;
    }
};
}

class ShellCatalogueTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<test::TempDataDir> m_dir;
    std::unique_ptr<SettingsStore> m_store;
    std::unique_ptr<TokenVault> m_vault;
    std::unique_ptr<AppRoot> m_root;
    FakeBackend m_backend;

    void makeRoot(StartupValues values = {})
    {
        // Root and vault refer to the store, so they go before it is replaced; the new store reads
        // the settings file again.
        m_root.reset();
        m_vault.reset();
        m_store = std::make_unique<SettingsStore>(m_dir->file("settings.json"));
        m_vault = std::make_unique<TokenVault>(*m_store, platform::createDataProtection());
        // The phone and backend address are always set, whatever values the test passed.
        values.phone = QStringLiteral("9121234567");
        values.backendUrl = QStringLiteral("http://127.0.0.1:1");
        m_root = std::make_unique<AppRoot>(*m_store, *m_vault, std::move(values));
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<test::TempDataDir>();
        // A fresh FakeBackend per test clears the counters and modes left by the previous test.
        m_backend = FakeBackend{};
        makeRoot();
    }
    void cleanup()
    {
        // Torn down in reverse of their dependencies: root, vault, store, then the data folder.
        m_root.reset();
        m_vault.reset();
        m_store.reset();
        m_dir.reset();
    }

    void firstExitServerBecomesTheDefault()
    {
        // The entry node is passed over; de-fra is the first exit server, so it becomes the exit
        // node and is written to the store.
        m_backend.serverList = {node("ir-thr", NodeRole::entry), node("de-fra", NodeRole::exit), node("tr-ist", NodeRole::exit)};
        ShellCatalogue catalogue(m_root.get(), m_backend.sources());
        QVERIFY(test::runVoidTask(catalogue.loadServers()));
        QCOMPARE(catalogue.servers().size(), 3);
        QCOMPARE(m_root->exitNode(), QStringLiteral("de-fra"));
        m_store->flush();
        QCOMPARE(SettingsStore(m_store->filePath()).readText(SettingsStore::kExitNode), QStringLiteral("de-fra"));
    }

    void aChosenExitServerIsKept()
    {
        StartupValues values;
        values.exitNode = QStringLiteral("tr-ist");
        makeRoot(values);
        m_backend.serverList = {node("de-fra", NodeRole::exit), node("tr-ist", NodeRole::exit)};
        ShellCatalogue catalogue(m_root.get(), m_backend.sources());
        QVERIFY(test::runVoidTask(catalogue.loadServers()));
        // An exit node already chosen at start-up is kept, even though de-fra comes first.
        QCOMPARE(m_root->exitNode(), QStringLiteral("tr-ist"));
    }

    void onlyRelaysLeaveTheExitServerUnchosen()
    {
        m_backend.serverList = {node("ir-thr", NodeRole::entry)};
        ShellCatalogue catalogue(m_root.get(), m_backend.sources());
        QVERIFY(test::runVoidTask(catalogue.loadServers()));
        // With only entry nodes, no exit node is chosen and the value stays empty.
        QCOMPARE(m_root->exitNode(), QString());
    }

    // The banner follows the backend's errors only; other failures change nothing.
    void bannerFollowsApiErrors()
    {
        m_backend.serverList = {node("de-fra", NodeRole::exit)};
        ShellCatalogue catalogue(m_root.get(), m_backend.sources());
        QVERIFY(test::runVoidTask(catalogue.loadServers()));
        QVERIFY(!catalogue.serverUnreachable());

        m_backend.servers = FakeBackend::Servers::apiError;
        QVERIFY(test::runVoidTask(catalogue.loadServers()));
        // An ApiError raises the banner but keeps the list from the last good answer.
        QVERIFY(catalogue.serverUnreachable());
        QCOMPARE(catalogue.servers().size(), 1); // the list stays

        m_backend.servers = FakeBackend::Servers::otherError;
        QVERIFY(test::runVoidTask(catalogue.loadServers()));
        // Any other exception leaves the banner as it was (here already up) and the list
        // unchanged.
        QVERIFY(catalogue.serverUnreachable());
        QCOMPARE(catalogue.servers().size(), 1);

        m_backend.servers = FakeBackend::Servers::answer;
        m_backend.serverList.append(node("tr-ist", NodeRole::exit));
        QVERIFY(test::runVoidTask(catalogue.loadServers()));
        // A good answer takes the banner down and replaces the list.
        QVERIFY(!catalogue.serverUnreachable());
        QCOMPARE(catalogue.servers().size(), 2);
    }

    void aConnectionThatComesUpTakesTheBannerDown()
    {
        m_backend.servers = FakeBackend::Servers::apiError;
        MainShellState shell;
        ShellCatalogue catalogue(m_root.get(), m_backend.sources());
        catalogue.setShellState(&shell);
        QVERIFY(test::runVoidTask(catalogue.loadServers()));
        QVERIFY(catalogue.serverUnreachable());
        // The tunnel's lease came from the backend: it is reachable, whatever the list said.
        m_backend.servers = FakeBackend::Servers::answer;
        m_backend.serverList = {node("de-fra", NodeRole::exit)};
        // Turning the connection on clears the banner at once and starts a server load, which the
        // wait below sees arrive.
        shell.setConnectionOn(true);
        QVERIFY(!catalogue.serverUnreachable());
        QVERIFY(test::waitUntil([&] { return catalogue.servers().size() == 1; }));
    }

    void malformedAnswerDoesNotRaiseTheBanner()
    {
        m_backend.servers = FakeBackend::Servers::otherError;
        ShellCatalogue catalogue(m_root.get(), m_backend.sources());
        QVERIFY(test::runVoidTask(catalogue.loadServers()));
        // From a clean start, a failure that is not an ApiError does not raise the banner.
        QVERIFY(!catalogue.serverUnreachable());
    }

    // A phone restored without a token: nothing to ask, nothing changes.
    void withoutClientsNothingIsAsked()
    {
        // With empty Sources, start and retryAll ask nothing and change nothing.
        ShellCatalogue catalogue(m_root.get(), ShellCatalogue::Sources{});
        catalogue.start();
        QVERIFY(test::runVoidTask(catalogue.retryAll()));
        QVERIFY(!catalogue.serverUnreachable());
        QVERIFY(!catalogue.retrying());
        QVERIFY(catalogue.servers().isEmpty());
        m_backend.servers = FakeBackend::Servers::none;
        ShellCatalogue noSession(m_root.get(), m_backend.sources());
        // A fetch that returns no value is still counted as one call but leaves the banner down.
        QVERIFY(test::runVoidTask(noSession.loadServers()));
        QCOMPARE(m_backend.serverCalls, 1);
        QVERIFY(!noSession.serverUnreachable());
    }

    void dismissedAnnouncementsStayHiddenAfterARestart()
    {
        m_backend.announcements = {announcement("a1"), announcement("a2"), announcement("a3")};
        {
            ShellCatalogue catalogue(m_root.get(), m_backend.sources());
            QVERIFY(test::runVoidTask(catalogue.loadAnnouncements()));
            QCOMPARE(catalogue.shownAnnouncements().size(), 3);
            QSignalSpy changed(&catalogue, &ShellCatalogue::announcementsChanged);
            // One dismissal emits announcementsChanged once and leaves two views.
            catalogue.dismissAnnouncement(QStringLiteral("a2"));
            QCOMPARE(changed.count(), 1);
            QCOMPARE(catalogue.announcementViews().size(), 2);
        }
        // The dismissal made by the destroyed catalogue is read back from the store file.
        makeRoot(); // a new start reads the store file again
        ShellCatalogue catalogue(m_root.get(), m_backend.sources());
        QVERIFY(test::runVoidTask(catalogue.loadAnnouncements()));
        QStringList ids;
        for (const Announcement& a : catalogue.shownAnnouncements())
            ids << a.id;
        QCOMPARE(ids, (QStringList{"a1", "a3"}));
    }

    // A start with a saved session: the shell is up before the signed-in clients are made,
    // so the first ask finds no content client; the announcements come once it exists.
    void announcementsComeWhenTheClientsAreMadeAfterTheShell()
    {
        StartupValues values;
        values.token = QStringLiteral("saved-token");
        makeRoot(values);
        m_backend.announcements = {announcement("a1"), announcement("a2")};
        ShellCatalogue::Sources sources = m_backend.sources();
        auto fetch = sources.fetchAnnouncements;
        AppRoot* root = m_root.get();
        // Until the root's content client exists, this wrapper returns no value without calling
        // the fake fetch, so announcementCalls counts only asks that reach it.
        sources.fetchAnnouncements = [root, fetch]() -> QCoro::Task<std::optional<QList<Announcement>>> {
            if (!root->services().content)
                co_return std::nullopt;
            co_return co_await fetch();
        };
        ShellCatalogue catalogue(root, sources);
        catalogue.start();
        // Lets the first ask, made before the root starts, come back empty.
        QTest::qWait(50);
        QVERIFY(catalogue.shownAnnouncements().isEmpty());
        g_gamesFetchFailures = 0;
        // Installed before root->start, so the games fetch it starts against port 1 is seen
        // failing in the log.
        g_previousHandler = qInstallMessageHandler(countGamesFetchFailures);
        root->start();
        const bool shown = test::waitUntil([&] { return catalogue.shownAnnouncements().size() == 2; });
        const bool fetchEnded = test::waitUntil([] { return g_gamesFetchFailures > 0; });
        // Restored before the checks, because a failing QVERIFY returns from the test at once.
        qInstallMessageHandler(g_previousHandler);
        QVERIFY(shown);
        QVERIFY(fetchEnded);
        // Only the ask made after the content client exists reaches the fake fetch.
        QCOMPARE(m_backend.announcementCalls, 1);
    }

    void dismissingDuringALoadIsNotUndone()
    {
        m_backend.announcements = {announcement("a1"), announcement("a2")};
        m_backend.delay = 100ms;
        ShellCatalogue catalogue(m_root.get(), m_backend.sources());
        auto load = catalogue.loadAnnouncements(); // reads the dismissed set, then waits
        catalogue.dismissAnnouncement(QStringLiteral("a1"));
        QVERIFY(test::runVoidTask(std::move(load)));
        QCOMPARE(catalogue.shownAnnouncements().size(), 1);
        // a1 was dismissed while the fetch was held for 100 ms; its result is still filtered, so
        // a1 stays hidden.
        QCOMPARE(catalogue.shownAnnouncements().first().id, QStringLiteral("a2"));
    }

    void retryRunsTheThreeLoadsTogether()
    {
        m_backend.delay = 150ms;
        m_backend.servers = FakeBackend::Servers::apiError;
        ShellCatalogue catalogue(m_root.get(), m_backend.sources());
        QVERIFY(test::runVoidTask(catalogue.loadServers()));
        QVERIFY(catalogue.serverUnreachable());

        m_backend.servers = FakeBackend::Servers::answer;
        m_backend.serverList = {node("de-fra", NodeRole::exit)};
        m_backend.mostAtOnce = 0;
        QSignalSpy retrying(&catalogue, &ShellCatalogue::retryingChanged);
        catalogue.retry();
        // retry sets retrying and its text synchronously, before any load returns.
        QVERIFY(catalogue.retrying());
        QCOMPARE(catalogue.retryText(), QStringLiteral("در حال تلاش…"));
        catalogue.retry(); // ignored while running
        QVERIFY(test::waitUntil([&] { return !catalogue.retrying(); }, 3s));
        // Two changes, on then off; the second retry added none.
        QCOMPARE(retrying.count(), 2);
        // With 150 ms holds, all three loads overlapping makes mostAtOnce 3. The two server calls
        // are the earlier failing one plus one from the retry.
        QCOMPARE(m_backend.mostAtOnce, 3);
        QCOMPARE(m_backend.serverCalls, 2);
        QCOMPARE(m_backend.announcementCalls, 1);
        QCOMPARE(m_backend.gameCalls, 1);
        QVERIFY(!catalogue.serverUnreachable());
        QCOMPARE(catalogue.retryText(), QStringLiteral("تلاش دوباره"));
    }

    void choosingAGameStoresItAndOpensHome()
    {
        StartupValues values;
        values.games = {game("g1"), game("g2")};
        makeRoot(values);
        MainShellState shell;
        shell.setCurrentTab(MainShellState::Games);
        ShellCatalogue catalogue(m_root.get(), m_backend.sources());
        catalogue.setShellState(&shell);
        QSignalSpy selected(&catalogue, &ShellCatalogue::selectedGameChanged);
        // Choosing a game switches the shell from Games to Home, stores the id on the root and
        // emits selectedGameChanged once.
        catalogue.selectGame(QStringLiteral("g2"));
        QCOMPARE(shell.currentTab(), int(MainShellState::Home));
        QCOMPARE(m_root->selectedGameId(), QStringLiteral("g2"));
        QCOMPARE(selected.count(), 1);
        QCOMPARE(catalogue.selectedGameView().value("name").toString(), QStringLiteral("g2"));
        m_store->flush();
        // After a flush, a new store reads g2 under kGameId.
        QCOMPARE(SettingsStore(m_store->filePath()).readText(SettingsStore::kGameId), QStringLiteral("g2"));
    }
};

QTEST_GUILESS_MAIN(ShellCatalogueTest)
#include "shell_catalogue_test.moc"
