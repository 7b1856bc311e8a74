/*
 * Builds and runs the backend. build creates each store from the seed in dependency order, renders
 * cover pictures into the media store, connects lease changes to the node network, starts the
 * nodes and ping-target responders, and installs every route group into one router. start runs
 * build, turning a SeedError into false plus error text. Only after that does it create the HTTP
 * front end that serves the router. The Clock from the constructor is shared with the account,
 * code, token, play, lease and support stores and the catalogue and tunnel routes, so one clock
 * drives them all. Plain stores are unique_ptr members, while the QObject parts are children of
 * this object.
 */
#include "dev_server.h"

#include "account_store.h"
#include "auth_routes.h"
#include "catalogue.h"
#include "catalogue_routes.h"
#include "cover_art.h"
#include "dev_control_routes.h"
#include "fault_injector.h"
#include "http_frontend.h"
#include "lease_book.h"
#include "media_store.h"
#include "node_network.h"
#include "otp_book.h"
#include "play_session_routes.h"
#include "play_session_store.h"
#include "request_log.h"
#include "request_tally.h"
#include "router.h"
#include "seed_reader.h"
#include "session_tokens.h"
#include "support_desk.h"
#include "support_routes.h"
#include "target_responders.h"
#include "tunnel_routes.h"

#include <QCoreApplication>
#include <QDir>

#include <QColor>

namespace velmora::devserver {

DevServer::DevServer(DevServerOptions options, Clock clock, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_clock(std::move(clock))
{
}

// Data members, including the unique_ptr stores and the temporary folder, are destroyed before the
// QObject base deletes the remaining children. That is why these children are deleted here. A
// deleted child leaves its parent's list, so it is not deleted twice.
DevServer::~DevServer()
{
    // The front end and the desk hold references into the stores: they go first.
    delete m_frontend;
    delete m_desk;
    // The real nodes stop before their folder goes.
    delete m_nodes;
}

QString DevServer::baseUrl() const
{
    const QString host = m_options.host == QHostAddress::Any || m_options.host == QHostAddress::AnyIPv4
                             ? QStringLiteral("127.0.0.1") : m_options.host.toString();
    return QStringLiteral("http://%1:%2").arg(host).arg(m_port);
}

void DevServer::build(const SeedReader& seed)
{
    // The same rule gives the address handed to clients for the nodes and responders.
    const QString advertised = m_options.host == QHostAddress::Any || m_options.host == QHostAddress::AnyIPv4
                                   ? QStringLiteral("127.0.0.1") : m_options.host.toString();

    m_accounts = std::make_unique<AccountStore>(m_clock);
    m_accounts->loadSeed(seed);
    const SeedReader login = seed.child(QStringLiteral("login"));
    OtpBook::Policy policy;
    // When the seed's login section omits them, codes last 120 s, can be resent after 60 s, allow
    // 5 failures, and tokens last 30 days.
    policy.codeTtlSeconds = login.integerOr(QStringLiteral("codeTtlSeconds"), 120);
    policy.resendAfterSeconds = login.integerOr(QStringLiteral("resendAfterSeconds"), 60);
    policy.maxFailures = login.integerOr(QStringLiteral("maxFailures"), 5);
    m_codes = std::make_unique<OtpBook>(m_clock, policy);
    m_tokens = std::make_unique<SessionTokens>(m_clock, login.integerOr(QStringLiteral("tokenTtlDays"), 30));

    m_catalogue = std::make_unique<Catalogue>();
    m_catalogue->loadSeed(seed);

    m_plays = std::make_unique<PlaySessionStore>(m_clock);
    // Past play sessions are added only after accounts and the catalogue exist, because each
    // session needs an account id looked up by phone and a game id that names a known game.
    for (const SeedReader& account : seed.objects(QStringLiteral("accounts"))) {
        const QString accountId = m_accounts->byPhone(account.text(QStringLiteral("phone")))->id;
        for (const SeedReader& play : account.objects(QStringLiteral("playSessions"))) {
            const QString gameId = play.text(QStringLiteral("gameId"));
            if (!m_catalogue->game(gameId))
                play.fail(QStringLiteral("gameId"), QStringLiteral("names no game"));
            // A missing key gives nullopt, so "no ping recorded" stays distinct from a ping of 0.
            const auto ping = [&play](const QString& key) -> std::optional<qint64> {
                if (!play.has(key))
                    return std::nullopt;
                return play.integerOr(key, 0);
            };
            // Without these keys, a session is placed 1 day ago and lasts 30 minutes.
            m_plays->addPast(accountId, gameId, play.daysAgo(QStringLiteral("daysAgo"), 1),
                             play.integerOr(QStringLiteral("minutes"), 30), ping(QStringLiteral("pingBefore")),
                             ping(QStringLiteral("pingAfter")));
        }
    }

    m_media = std::make_unique<MediaStore>();
    for (const Game& game : m_catalogue->games()) {
        // Only games with a cover path get a picture. The style is checked first so an unknown
        // style stops start instead of quietly drawing the orbit style.
        if (const auto cover = game.coverPath()) {
            if (!CoverArt::isKnownStyle(game.coverStyle))
                throw SeedError(QStringLiteral("seed game %1: unknown cover style %2").arg(game.id, game.coverStyle));
            m_media->putPublic(*cover, "image/png",
                               CoverArt::renderPng(game.id, QColor(game.colorHex), game.coverStyle));
        }
    }

    m_leases = std::make_unique<LeaseBook>(m_clock);
    m_leases->loadSeed(seed.child(QStringLiteral("tunnel")));

    m_desk = new SupportDesk(m_clock, *m_accounts, this);
    m_desk->loadSeed(seed);
    // An empty auto-reply is how --no-auto-support stops support from reading or answering by
    // itself.
    if (!m_options.autoSupport)
        m_desk->setAutoReply({});

    NodeEngineSetup nodes;
    // Without an engine program the default setup is used, and no folder is made.
    if (!m_options.nodeEngine.isEmpty()) {
        m_nodeRunDir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/velmora-nodes-XXXXXX"));
        if (!m_nodeRunDir->isValid())
            throw SeedError(QStringLiteral("no folder for the server nodes"));
        nodes.program = m_options.nodeEngine;
        nodes.runDir = m_nodeRunDir->path();
        // Only the last six digits of the process id are kept: pid 1234567 gives tag "234567".
        nodes.tag = QString::number(QCoreApplication::applicationPid() % 1000000);
        nodes.addresses = {m_leases->gatewayPrefix(), LeaseBook::consoleGatewayPrefix()};
        nodes.mtu = m_leases->mtu();
        nodes.obfuscation = m_leases->obfuscation();
    }
    m_nodes = new NodeNetwork(m_options.host, advertised, nodes, this);
    // From here on, lease changes reach the node network as peer changes and drops keyed by node,
    // relay node and client key.
    m_leases->setPeerWatch({[this](const TunnelLeaseRecord& lease, const QStringList& allowed) {
                                m_nodes->peerChanged(lease.nodeId, lease.viaNodeId, lease.clientPublicKey, allowed);
                            },
                            [this](const TunnelLeaseRecord& lease) {
                                m_nodes->peerDropped(lease.nodeId, lease.viaNodeId, lease.clientPublicKey);
                            }});
    m_nodes->start(*m_catalogue, seed);
    m_targets = new TargetResponders(m_options.host, advertised, this);
    m_targets->start(*m_catalogue);

    m_faults = std::make_unique<FaultInjector>();
    m_tally = std::make_unique<RequestTally>();
    m_router = std::make_unique<Router>();
    // Each route group keeps references to the stores above and installs its paths into the same
    // router.
    m_authRoutes = std::make_unique<AuthRoutes>(*m_accounts, *m_codes, *m_tokens, *m_plays, m_options.revealCodes);
    m_authRoutes->install(*m_router);
    m_playRoutes = std::make_unique<PlaySessionRoutes>(*m_plays, *m_accounts, *m_catalogue, *m_tokens);
    m_playRoutes->install(*m_router);
    m_catalogueRoutes = std::make_unique<CatalogueRoutes>(*m_catalogue, *m_targets, *m_media, *m_tokens, m_clock);
    m_catalogueRoutes->install(*m_router);
    m_supportRoutes = std::make_unique<SupportRoutes>(*m_desk, *m_media, *m_tokens, m_options.longPollHoldMs);
    m_supportRoutes->install(*m_router);
    m_tunnelRoutes = std::make_unique<TunnelRoutes>(*m_leases, *m_nodes, *m_catalogue, *m_accounts, *m_tokens, m_clock);
    m_tunnelRoutes->install(*m_router);
    // The control routes exist only with --dev-control.
    if (m_options.devControl) {
        m_controlRoutes = std::make_unique<DevControlRoutes>(*m_tokens, *m_accounts, *m_nodes, *m_faults, *m_tally,
                                                             *m_desk, *m_leases);
        m_controlRoutes->install(*m_router);
    }
}

bool DevServer::start(QString* error)
{
    try {
        // Only SeedError is caught here; any other exception leaves start.
        build(SeedReader(SeedReader::loadFile(m_options.seedPath), QStringLiteral("root"), m_clock()));
    } catch (const SeedError& e) {
        *error = QString::fromStdString(e.what());
        return false;
    }
    // The fault injector and tally are always built, but the front end receives them only with
    // --dev-control and gets null otherwise.
    m_frontend = new HttpFrontend(*m_router, m_options.devControl ? m_faults.get() : nullptr,
                                  m_options.devControl ? m_tally.get() : nullptr, this);
    m_port = m_frontend->start(m_options.host, m_options.port);
    // A port of 0 from the front end means it could not listen.
    if (m_port == 0) {
        *error = QStringLiteral("cannot listen on %1:%2").arg(m_options.host.toString()).arg(m_options.port);
        return false;
    }
    RequestLog::note(QStringLiteral("serving %1 (seed %2%3)")
                         .arg(baseUrl(), m_options.seedPath,
                              m_options.devControl ? QStringLiteral(", control surface on /__dev/") : QString()));
    return true;
}

}
