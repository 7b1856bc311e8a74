// The catalogue through GamesApi, TunnelApi and ContentApi against the development backend.
// GamesApi and ContentApi fall back to caches on failure, so each check also makes sure the
// answer came from the backend and not from a fallback.
#include "api/content_api.h"
#include "api/games_api.h"
#include "api/tunnel_api.h"
#include "app/settings_store.h"
#include "support/coro_test.h"
#include "support/dev_server_fixture.h"
#include "support/temp_data_dir.h"

#include <QColor>
#include <QImage>
#include <QSet>
#include <set>
#include <QTest>

using namespace velmora;

class CatalogueContractTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<test::DevServerFixture> m_server;
    // A temporary data directory holds the settings file that the APIs use as their cache, so each
    // case starts with empty caches.
    std::unique_ptr<test::TempDataDir> m_dir;
    std::unique_ptr<SettingsStore> m_store;
    // This is a login token for the seeded account, taken fresh from each new backend.
    QString m_token;

private Q_SLOTS:
    void init()
    {
        m_server = std::make_unique<test::DevServerFixture>();
        QVERIFY2(m_server->start(), qPrintable(m_server->error()));
        m_token = m_server->login(QStringLiteral("9121234567"));
        QVERIFY(!m_token.isEmpty());
        m_dir = std::make_unique<test::TempDataDir>();
        m_store = std::make_unique<SettingsStore>(m_dir->file("settings.json"));
    }
    void cleanup()
    {
        m_store.reset();
        m_dir.reset();
        m_server.reset();
    }

    // Reads the game list from the backend and checks that it was cached. It also checks that the
    // list covers every variation the games screen shows, and that each cover path is served as a
    // decodable image.
    void gamesAreReadCachedAndTheirCoversServed()
    {
        GamesApi games(m_token, m_server->baseUrl(), *m_store);
        const auto list = test::runTask(games.fetchGames());
        QVERIFY(list);
        QCOMPARE(list->size(), 12); // the cache was empty: a failure would give none
        // A successful fetch writes the games cache; the settings file was new, so this entry
        // comes from this call.
        QVERIFY(m_store->readText(SettingsStore::kGamesCache));

        int popular = 0, disabled = 0, withCover = 0, withQuality = 0;
        std::set<GameCapture> captures;
        for (const Game& game : *list) {
            QVERIFY(!game.id.isEmpty() && !game.name.isEmpty() && !game.initial.isEmpty());
            QVERIFY2(QColor::isValidColorName(game.colorHex), qPrintable(game.colorHex));
            // Boolean fields add 0 or 1, so these sums count the games with each property.
            popular += game.popular;
            disabled += !game.enabled;
            withQuality += game.quality.has_value();
            captures.insert(game.capture);
            if (!game.coverPath)
                continue;
            ++withCover;
            // The cover is served where the games screen looks for it, without a token.
            const test::HttpResult cover = m_server->get(QStringLiteral("/media/") + *game.coverPath);
            QCOMPARE(cover.status, 200);
            QVERIFY(!QImage::fromData(cover.body).isNull());
        }
        // Some games must be popular but not all of them, so the popular flag really separates
        // games.
        QVERIFY(popular > 0 && popular < list->size());
        QVERIFY(disabled > 0);
        QVERIFY(withCover > 0);
        QVERIFY(withQuality > 0);
        // More than one capture kind must appear.
        QVERIFY(captures.size() > 1);
    }

    void serversHaveBothRolesAndEveryLoad()
    {
        TunnelApi tunnel(m_token, m_server->baseUrl());
        const auto servers = test::runTask(tunnel.fetchServers());
        QVERIFY(servers);
        std::set<NodeRole> roles;
        std::set<ServerLoad> loads;
        QSet<QString> cities;
        for (const ServerNode& node : *servers) {
            QVERIFY(!node.id.isEmpty() && !node.name.isEmpty() && !node.country.isEmpty());
            roles.insert(node.role);
            loads.insert(node.load);
            cities.insert(node.city.value_or(QString()));
        }
        // The servers have exactly the entry and exit roles, neither more nor fewer.
        QVERIFY((roles == std::set<NodeRole>{NodeRole::exit, NodeRole::entry}));
        QVERIFY((loads == std::set<ServerLoad>{ServerLoad::free, ServerLoad::busy, ServerLoad::full}));
        // Servers without a city all count as one empty name, so more than two distinct names are
        // needed.
        QVERIFY(cities.size() > 2);
        QCOMPARE(servers->first().role, NodeRole::exit); // the shell's default exit server
    }

    // The client asks for UDP and TCP targets only; the games' ICMP targets stay out.
    void pingTargetsOfTheAskedMethods()
    {
        TunnelApi tunnel(m_token, m_server->baseUrl());
        bool udpWithPayload = false, udpWithout = false, tcp = false;
        // The flags gather over both games, so each kind of target only has to appear in one of
        // them.
        for (const QString game : {QStringLiteral("skyreach-arena"), QStringLiteral("dust-protocol")}) {
            const auto targets = test::runTask(tunnel.fetchPingTargets(game));
            QVERIFY(targets);
            QVERIFY(!targets->isEmpty());
            for (const PingTarget& target : *targets) {
                QVERIFY(!target.address.isEmpty() && !target.network.isEmpty());
                QVERIFY(target.port > 0);
                QVERIFY2(target.method != PingMethod::icmp, qPrintable(target.address));
                udpWithPayload |= target.method == PingMethod::udp && target.payload.has_value();
                udpWithout |= target.method == PingMethod::udp && !target.payload.has_value();
                tcp |= target.method == PingMethod::tcp;
            }
        }
        QVERIFY(udpWithPayload);
        QVERIFY(udpWithout);
        QVERIFY(tcp);
    }

    void pingTargetsOfAnUnknownGameAreNone()
    {
        TunnelApi tunnel(m_token, m_server->baseUrl());
        // A game id the backend does not know, with a slash and a space in it, is answered with an
        // empty list rather than an error.
        const auto targets = test::runTask(tunnel.fetchPingTargets(QStringLiteral("no such/game")));
        QVERIFY(targets);
        QVERIFY(targets->isEmpty());
    }

    void announcementsOfTheThreeKinds()
    {
        ContentApi content(m_token, m_server->baseUrl(), *m_store);
        const auto items = test::runTask(content.fetchAnnouncements());
        QVERIFY(items);
        std::set<AnnouncementKind> kinds;
        for (const Announcement& a : *items) {
            QVERIFY(!a.id.isEmpty() && !a.title.isEmpty());
            kinds.insert(a.kind);
        }
        QVERIFY((kinds == std::set<AnnouncementKind>{AnnouncementKind::info, AnnouncementKind::warning,
                                                     AnnouncementKind::success}));
    }

    void helpTextsAreTheBackendsAndCached()
    {
        ContentApi content(m_token, m_server->baseUrl(), *m_store);
        const auto help = test::runTask(content.fetchHelpContent());
        QVERIFY(help);
        // The answer must differ from the built-in texts, which are what a fallback would give.
        QVERIFY(!(*help == HelpContent::builtIn()));
        QVERIFY(!help->faq.isEmpty());
        QVERIFY(!help->links.telegram.isEmpty());
        QVERIFY(m_store->readText(SettingsStore::kTextsCache));
        // After the fetch, the cached copy equals what the backend sent.
        QCOMPARE(content.cachedHelpContent(), *help);
    }

    void latestRelease()
    {
        ContentApi content(m_token, m_server->baseUrl(), *m_store);
        const auto release = test::runTask(content.fetchLatestRelease());
        QVERIFY(release);
        // The outer check is that the task returned; the inner one is that a release exists at
        // all.
        QVERIFY(release->has_value());
        const Release& r = **release;
        QVERIFY(!r.version.isEmpty() && !r.downloadUrl.isEmpty() && !r.notes.isEmpty());
        QVERIFY(r.published);
        QVERIFY(r.createdAt.isValid());
    }
};

QTEST_GUILESS_MAIN(CatalogueContractTest)
#include "catalogue_contract_test.moc"
