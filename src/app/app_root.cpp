#include "app/app_root.h"

#include "api/account_api.h"
#include "api/api_error.h"
#include "api/content_api.h"
#include "api/games_api.h"
#include "api/records/login_result.h"
#include "api/sessions_api.h"
#include "api/support_api.h"
#include "app/log_line.h"
#include "app/session_reporter.h"
#include "app/settings_store.h"
#include "app/task_group.h"
#include "app/token_vault.h"
#include "connection/connection_factory.h"
#include "platform/os_version.h"

#include <QCoroSignal>
#include <QJSEngine>
#include <QLoggingCategory>
#include <QPointer>
#include <QSysInfo>

Q_DECLARE_LOGGING_CATEGORY(lcStartup)

namespace velmora {

namespace {
QPointer<AppRoot> g_instance;

// Keeps a reporter until its play session end has gone out, then lets it go.
QCoro::Task<> endThenDispose(std::shared_ptr<SessionReporter> reporter)
{
    co_await reporter->endPlaySession();
    reporter->dispose();
}

// Keeps a connection until its teardown, the lease's release included, has gone out; only
// then is its backend client closed (closing it first would lose the release).
QCoro::Task<> disconnectThenDispose(std::shared_ptr<ConnectionController> connection)
{
    co_await connection->disconnect(true);
    connection->dispose();
}

// How long the server's logout waits for the play session's end and the lease's release:
// long enough for a backend that answers, short enough that the logout is not lost to a
// program closed meanwhile.
constexpr std::chrono::seconds kLogoutTeardownLimit{3};
// The server's logout call itself.
constexpr std::chrono::seconds kLogoutCallLimit{3};
// At exit, how long a logout still waiting for its teardown gets before it is sent.
constexpr std::chrono::milliseconds kExitTeardownGrace{700};
}

AppRoot::AppRoot(SettingsStore& store, TokenVault& vault, StartupValues values, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_vault(vault)
    , m_baseUrl(values.backendUrl)
    , m_accountApi(std::make_unique<AccountApi>(m_baseUrl))
    , m_games(std::move(values.games))
    , m_phone(std::move(values.phone))
    , m_token(std::move(values.token))
    , m_gameId(std::move(values.gameId))
    , m_exitNode(std::move(values.exitNode))
    , m_viaNode(std::move(values.viaNode))
    , m_fingerprint(std::move(values.fingerprint))
    , m_connectionFactory([this](QString token, QString baseUrl, ConnectionController::Revoked onRevoked) {
        ConnectionSetup setup;
        const QPointer<AppRoot> root(this);
        setup.reconnectAllowed = [root] { return !root || root->autoReconnect(); };
        return makeConnectionController(std::move(token), std::move(baseUrl), std::move(onRevoked), std::move(setup));
    })
{
    AccountApi* api = m_accountApi.get();
    m_requestCode = [api](QString phone) { return api->requestCode(std::move(phone)); };
    m_verifyCode = [api](QString phone, QString code, QString fingerprint) {
        return api->verifyCode(std::move(phone), std::move(code), std::move(fingerprint));
    };
    // The stored choice is the selection only while the list holds that game.
    if (!selectedGame())
        m_gameId.reset();
    // Settings that could not be read leave the user at the login screen: say why, once.
    if (m_store.takeReadProblem() && !m_phone)
        m_revokedMessage = QString::fromUtf8("تنظیمات ذخیرهشده خوانده نشد؛ دوباره وارد شو.");
}

std::optional<Game> AppRoot::selectedGame() const
{
    if (!m_gameId)
        return std::nullopt;
    for (const Game& game : m_games) {
        if (game.id == *m_gameId)
            return game;
    }
    return std::nullopt;
}

AppRoot::~AppRoot()
{
    closeServices();
    m_accountApi->close();
}

void AppRoot::setInstance(AppRoot* root) { g_instance = root; }
AppRoot* AppRoot::instance() { return g_instance; }

AppRoot* AppRoot::create(QQmlEngine*, QJSEngine*)
{
    Q_ASSERT_X(g_instance, "AppRoot", "set the instance before loading QML");
    QJSEngine::setObjectOwnership(g_instance, QJSEngine::CppOwnership);
    return g_instance;
}

void AppRoot::setPhone(std::optional<QString> phone)
{
    if (phone && phone->isEmpty())
        phone.reset();
    if (phone == m_phone)
        return;
    m_phone = std::move(phone);
    Q_EMIT phoneChanged();
}

void AppRoot::start()
{
    if (!m_token)
        return;
    buildServices(*m_token);
    fetchProfileAtStart(*m_token);
}

QCoro::Task<> AppRoot::fetchProfileAtStart(QString token)
{
    QPointer<AppRoot> self(this);
    try {
        Profile profile = co_await m_accountApi->fetchProfile(token);
        if (!self)
            co_return;
        m_profile = profile;
        Q_EMIT profileChanged();
    } catch (const ApiError& e) {
        if (!self)
            co_return;
        if (e.code == QStringLiteral("session_revoked") || e.code == QStringLiteral("unauthorized"))
            onRevoked(e.message);
    } catch (...) {
        // Any other failure leaves the profile empty; the account screen asks again.
    }
}

AppRoot::LoginSetup AppRoot::takeLoginSetup()
{
    LoginSetup setup{m_requestCode, m_verifyCode, m_fingerprint, m_revokedMessage};
    m_revokedMessage.clear(); // shown once
    return setup;
}

void AppRoot::onLoggedIn(const LoginResult& result)
{
    m_token = result.token;
    m_vault.storeSession(result.profile.phone, result.token);
    m_profile = result.profile;
    buildServices(result.token);
    Q_EMIT profileChanged();
    setPhone(result.profile.phone);
}

void AppRoot::onRevoked(const QString& message)
{
    if (!m_phone)
        return; // already logged out by an earlier revocation
    // Kept before the gate switches, so the new login screen shows it once.
    m_revokedMessage = message;
    logout(false);
}

void AppRoot::buildServices(const QString& token)
{
    QPointer<AppRoot> self(this);
    auto revoked = [self](const QString& message) {
        if (self)
            self->onRevoked(message);
    };

    if (m_services.reporter)
        m_services.reporter->dispose();
    m_services.reporter = std::make_unique<SessionReporter>(std::make_unique<SessionsApi>(token, m_baseUrl), m_store,
                                                            revoked, m_heartbeatPeriod);
    m_services.reporter->registerDevice(QSysInfo::machineHostName(), platform::osVersionText());

    if (m_services.connection)
        disconnectThenDispose(std::move(m_services.connection));
    m_services.connection = m_connectionFactory(token, m_baseUrl, revoked);

    if (m_services.games)
        m_services.games->close();
    m_services.games = std::make_unique<GamesApi>(token, m_baseUrl, m_store);
    fetchCatalogue();

    if (m_services.support)
        m_services.support->close();
    m_services.support = std::make_unique<SupportApi>(token, m_baseUrl);

    if (m_services.content)
        m_services.content->close();
    m_services.content = std::make_unique<ContentApi>(token, m_baseUrl, m_store);
    Q_EMIT servicesBuilt();
}

QCoro::Task<> AppRoot::fetchCatalogue()
{
    QPointer<AppRoot> self(this);
    GamesApi* api = m_services.games.get();
    if (!api)
        co_return;
    try {
        const QList<Game> games = co_await api->fetchGames();
        if (self && !games.isEmpty())
            self->replaceGames(games);
    } catch (...) {
        // The cached list stays.
    }
}

QCoro::Task<> AppRoot::refreshGames()
{
    co_await fetchCatalogue();
}

void AppRoot::replaceGames(const QList<Game>& games)
{
    m_games = games;
    Q_EMIT gamesChanged();
    // The selection is kept by id; a game that left the catalogue is no longer selected.
    if (m_gameId) {
        const bool present = std::any_of(m_games.cbegin(), m_games.cend(),
                                         [this](const Game& g) { return g.id == *m_gameId; });
        if (!present) {
            m_gameId.reset();
            Q_EMIT selectedGameChanged();
        }
    }
}

void AppRoot::closeServices()
{
    if (m_services.reporter)
        m_services.reporter->dispose();
    m_services.reporter.reset();
    if (m_services.connection)
        m_services.connection->dispose();
    m_services.connection.reset();
    if (m_services.support)
        m_services.support->close();
    m_services.support.reset();
    if (m_services.content)
        m_services.content->close();
    m_services.content.reset();
    if (m_services.games)
        m_services.games->close();
    m_services.games.reset();
}

void AppRoot::logout(bool tellServer)
{
    std::vector<AsyncStep> teardown;
    // 1. The open play session ends (not awaited); the reporter goes once that is sent.
    if (m_services.reporter) {
        // A revocation reaches here from inside one of the reporter's own calls: it is
        // released from the event loop, once that call has returned.
        std::shared_ptr<SessionReporter> reporter(m_services.reporter.release(),
                                                  [](SessionReporter* r) { r->deleteLater(); });
        teardown.push_back([reporter] { return endThenDispose(reporter); });
    }
    // 2. The tunnel goes down (not awaited); the connection goes once its lease is released.
    if (m_services.connection) {
        std::shared_ptr<ConnectionController> connection = std::move(m_services.connection);
        teardown.push_back([connection] { return disconnectThenDispose(connection); });
    }
    // 4. The server hears of it only on the user's own logout.
    finishLogout(std::move(teardown), tellServer ? m_token : std::nullopt);
    // 3. The support and content clients close; the games client stays until the next login.
    if (m_services.support)
        m_services.support->close();
    m_services.support.reset();
    if (m_services.content)
        m_services.content->close();
    m_services.content.reset();
    // 5. Token, phone and profile cleared: the gate shows the login screens.
    m_token.reset();
    m_profile.reset();
    Q_EMIT profileChanged();
    setPhone(std::nullopt);
    // 6. The stored session goes too.
    m_store.clearSession();
}

QCoro::Task<> AppRoot::finishLogout(std::vector<AsyncStep> teardown, std::optional<QString> serverToken)
{
    QPointer<AppRoot> self(this);
    if (serverToken)
        m_pendingLogout = serverToken;
    // The end and the release carry the token the server's logout ends: sent after it, they
    // would be refused, leaving the play session open and the lease held on the backend.
    co_await runTogether(std::move(teardown), kLogoutTeardownLimit);
    if (!self)
        co_return;
    Q_EMIT logoutTeardownEnded();
    co_await sendServerLogout();
}

QCoro::Task<> AppRoot::sendServerLogout()
{
    QPointer<AppRoot> self(this);
    if (!m_pendingLogout)
        co_return;
    const QString token = *m_pendingLogout;
    m_pendingLogout.reset();
    ++m_logoutCallsInFlight;
    try {
        co_await m_accountApi->logoutSession(token, kLogoutCallLimit);
    } catch (...) {
        // Ignored: the local logout is complete either way.
    }
    if (!self)
        co_return;
    --m_logoutCallsInFlight;
    Q_EMIT serverLogoutFinished();
}

QCoro::Task<> AppRoot::finishLogoutForExit()
{
    QPointer<AppRoot> self(this);
    if (m_pendingLogout)
        co_await qCoro(this, &AppRoot::logoutTeardownEnded, kExitTeardownGrace);
    if (!self)
        co_return;
    if (m_pendingLogout) {
        co_await sendServerLogout();
    } else if (m_logoutCallsInFlight > 0) {
        co_await qCoro(this, &AppRoot::serverLogoutFinished, kLogoutCallLimit + std::chrono::seconds(1));
    }
}

QCoro::Task<Profile> AppRoot::refreshProfile()
{
    QPointer<AppRoot> self(this);
    if (!m_token)
        throw ApiError(QStringLiteral("unauthorized"), QString::fromUtf8("وارد نشدهای."));
    Profile profile = co_await m_accountApi->fetchProfile(*m_token);
    if (self) {
        m_profile = profile;
        Q_EMIT profileChanged();
    }
    co_return profile;
}

QCoro::Task<> AppRoot::disconnectForExit()
{
    const QPointer<ConnectionController> connection = m_services.connection.get();
    // The release is waited for within the close's limit: the process ends right after.
    if (connection)
        co_await connection->disconnect(true);
}

QCoro::Task<> AppRoot::endPlaySession()
{
    if (m_services.reporter)
        co_await m_services.reporter->endPlaySession();
}

void AppRoot::selectGame(const QString& gameId)
{
    m_gameId = gameId.isEmpty() ? std::nullopt : std::optional<QString>(gameId);
    Q_EMIT selectedGameChanged();
    m_store.writeText(SettingsStore::kGameId, gameId);
}

void AppRoot::setExitNode(const QString& id)
{
    m_exitNode = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
    Q_EMIT exitNodeChanged();
    m_store.writeText(SettingsStore::kExitNode, id);
}

bool AppRoot::autoReconnect() const
{
    return m_store.readText(SettingsStore::kAutoReconnect) != QStringLiteral("off");
}

void AppRoot::setAutoReconnect(bool on)
{
    if (on == autoReconnect())
        return;
    if (on)
        m_store.remove(SettingsStore::kAutoReconnect);
    else
        m_store.writeText(SettingsStore::kAutoReconnect, QStringLiteral("off"));
    Q_EMIT autoReconnectChanged();
}

void AppRoot::setViaNode(const QString& id)
{
    m_viaNode = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
    Q_EMIT viaNodeChanged();
    // Empty text is how "no via server" is kept; the store reads it back as none.
    if (!m_store.writeText(SettingsStore::kViaNode, id))
        qCWarning(lcStartup).noquote() << QStringLiteral("ذخیرهی سرور واسط نشد: ") + QStringLiteral("نوشتن در فایل تنظیمات");
}

}
