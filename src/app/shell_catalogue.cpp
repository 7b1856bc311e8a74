/*
 * Drives the shell's catalogue state for QML: the server list, the unreachable banner and its
 * retry, announcements, and the selected game. Data comes through the Sources functions, which
 * sourcesOf builds from AppRoot. Loads are coroutines started without being awaited. Each one
 * holds a QPointer to the object and checks it after every await, because the object may be
 * destroyed meanwhile. Dismissed announcement ids are kept in m_dismissed and saved through the
 * root's store. retryAll runs the loads again under the m_retrying flag.
 */
#include "app/shell_catalogue.h"

#include "app/app_root.h"
#include "app/log_line.h"
#include "app/main_shell_state.h"
#include "app/settings_store.h"
#include "app/task_group.h"
#include "api/api_error.h"
#include "api/content_api.h"
#include "api/tunnel_api.h"
#include "app/announcement_look.h"
#include "app/game_look.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcShell, "velmora.shell")

namespace velmora {

namespace {
// Every load has its own HTTP time-out; this only bounds a retry that something holds up.
constexpr auto kRetryLimit = std::chrono::seconds(60);
}

ShellCatalogue::ShellCatalogue(QObject* parent)
    : ShellCatalogue(AppRoot::instance(), sourcesOf(AppRoot::instance()), parent)
{
}

ShellCatalogue::ShellCatalogue(AppRoot* root, Sources sources, QObject* parent)
    : QObject(parent)
    , m_root(root)
    , m_sources(std::move(sources))
{
    if (m_root) {
        connect(m_root, &AppRoot::selectedGameChanged, this, &ShellCatalogue::selectedGameChanged);
        // The selected-game view is looked up in the root's game list, so a new list also
        // refreshes it.
        connect(m_root, &AppRoot::gamesChanged, this, &ShellCatalogue::selectedGameChanged);
        // At a start with a saved session the shell asks before the content client exists.
        connect(m_root, &AppRoot::servicesBuilt, this, [this] {
            // The pointer is passed as a coroutine parameter because parameters are copied into
            // the coroutine frame. A lambda's captures are not copied there and would die with the
            // temporary lambda.
            [](QPointer<ShellCatalogue> self) -> QCoro::Task<> {
                if (self)
                    co_await self->loadAnnouncements();
            }(this);
        });
    }
}

void ShellCatalogue::setShellState(MainShellState* state)
{
    if (state == m_shellState)
        return;
    if (m_shellState)
        disconnect(m_shellState, nullptr, this, nullptr);
    m_shellState = state;
    if (m_shellState) {
        // A tunnel that came up got its lease from the backend: it is reachable again.
        connect(m_shellState, &MainShellState::connectionOnChanged, this, [this] {
            // The reload only happens on the change to connected while the banner is up. A drop of
            // the connection, or a connect without the banner, does nothing.
            if (!m_shellState || !m_shellState->connectionOn() || !m_serverUnreachable)
                return;
            setServerUnreachable(false);
            [](QPointer<ShellCatalogue> self) -> QCoro::Task<> {
                if (self)
                    co_await self->loadServers();
            }(this);
        });
    }
    Q_EMIT shellStateChanged();
}

QString ShellCatalogue::retryText() const
{
    // retryText shares retryingChanged with the retrying flag, since it is derived from it.
    return m_retrying ? QStringLiteral("در حال تلاش…") : QStringLiteral("تلاش دوباره");
}

QVariantList ShellCatalogue::serverViews() const
{
    QVariantList views;
    for (const ServerNode& node : m_servers) {
        views.append(QVariantMap{{QStringLiteral("id"), node.id},
                                 {QStringLiteral("name"), node.name},
                                 {QStringLiteral("country"), node.country},
                                 {QStringLiteral("city"), node.city.value_or(QString())},
                                 {QStringLiteral("role"), enumName(node.role)},
                                 {QStringLiteral("load"), enumName(node.load)}});
    }
    return views;
}

QVariantList ShellCatalogue::announcementViews() const
{
    QVariantList views;
    for (const Announcement& announcement : m_shown)
        views.append(announcement_look::viewOf(announcement));
    return views;
}

QVariantMap ShellCatalogue::selectedGameView() const
{
    const auto game = m_root ? m_root->selectedGame() : std::nullopt;
    return game ? game_look::viewOf(*game, baseUrl()) : QVariantMap();
}

QString ShellCatalogue::baseUrl() const
{
    // An empty baseUrl function yields an empty string, as the default-constructed Sources has
    // none.
    return m_sources.baseUrl ? m_sources.baseUrl() : QString();
}

void ShellCatalogue::start()
{
    // Not awaited: each load catches and logs its own failures.
    [](QPointer<ShellCatalogue> self) -> QCoro::Task<> {
        if (self)
            co_await self->loadServers();
    }(this);
    [](QPointer<ShellCatalogue> self) -> QCoro::Task<> {
        if (self)
            co_await self->loadAnnouncements();
    }(this);
}

QCoro::Task<> ShellCatalogue::loadServers()
{
    QPointer self(this);
    if (!m_sources.fetchServers)
        co_return;
    std::optional<QList<ServerNode>> servers;
    try {
        // Only an ApiError raises the banner. A missing client comes back as nullopt and changes
        // nothing.
        servers = co_await m_sources.fetchServers();
    } catch (const ApiError&) {
        if (self)
            self->setServerUnreachable(true);
        co_return;
    } catch (...) {
        // Not the backend saying no (a malformed answer, say): list and banner stay.
        logLine(lcShell(), QStringLiteral("فهرست سرورها خوانده نشد: ") + currentExceptionText());
        co_return;
    }
    // A destroyed object or no client to ask leaves the list, the banner and the exit node as they
    // were.
    if (!self || !servers)
        co_return;
    m_servers = *servers;
    Q_EMIT serversChanged();
    setServerUnreachable(false);
    // The first node with the exit role becomes the default exit server, and only when the root
    // has none chosen yet.
    if (m_root && m_root->exitNode().isEmpty()) {
        for (const ServerNode& node : m_servers) {
            if (node.role == NodeRole::exit) {
                m_root->setExitNode(node.id);
                break;
            }
        }
    }
}

QCoro::Task<> ShellCatalogue::loadAnnouncements()
{
    QPointer self(this);
    if (!m_sources.fetchAnnouncements || !m_root)
        co_return;
    // The stored dismissals are read before the await, so ids dismissed during the fetch are only
    // in m_dismissed.
    const QSet<QString> dismissed = m_root->store().readDismissedAnnouncements();
    std::optional<QList<Announcement>> fetched;
    try {
        fetched = co_await m_sources.fetchAnnouncements();
    } catch (...) {
        logLine(lcShell(), QStringLiteral("اعلانها از سرور نیامد: ") + currentExceptionText());
        // A failed fetch becomes an empty list, which clears the shown announcements. Only nullopt
        // (no client) keeps them.
        fetched = QList<Announcement>();
    }
    if (!self || !fetched)
        co_return;
    // Keep what was dismissed while the answer was on its way.
    m_dismissed.unite(dismissed);
    m_shown.clear();
    for (const Announcement& announcement : *fetched) {
        if (!m_dismissed.contains(announcement.id))
            m_shown.append(announcement);
    }
    Q_EMIT announcementsChanged();
}

void ShellCatalogue::retry()
{
    if (m_retrying)
        return;
    [](QPointer<ShellCatalogue> self) -> QCoro::Task<> {
        if (self)
            co_await self->retryAll();
    }(this);
}

QCoro::Task<> ShellCatalogue::retryAll()
{
    // Checked again because retryAll is public and may be called without going through retry.
    if (m_retrying)
        co_return;
    QPointer self(this);
    setRetrying(true);
    std::vector<AsyncStep> steps;
    steps.push_back([self]() -> QCoro::Task<> {
        if (self)
            co_await self->loadServers();
    });
    steps.push_back([self]() -> QCoro::Task<> {
        if (self)
            co_await self->loadAnnouncements();
    });
    if (m_sources.refreshGames) {
        auto refresh = m_sources.refreshGames;
        // The function is copied into the step, so the games refresh does not depend on this
        // object staying alive. The step catches its own exceptions, as the two loads do.
        steps.push_back([refresh]() -> QCoro::Task<> {
            try {
                co_await refresh();
            } catch (...) {
                logLine(lcShell(), QStringLiteral("فهرست بازیها از سرور نیامد: ") + currentExceptionText());
            }
        });
    }
    co_await runTogether(std::move(steps), kRetryLimit);
    // The flag is cleared only after runTogether returns, so the retry button stays disabled for
    // the whole attempt.
    if (self)
        self->setRetrying(false);
}

void ShellCatalogue::dismissAnnouncement(const QString& id)
{
    // The id is kept even when the announcement is not shown, so a later load still filters it
    // out.
    m_dismissed.insert(id);
    const auto removed = m_shown.removeIf([&](const Announcement& a) { return a.id == id; });
    if (removed > 0)
        Q_EMIT announcementsChanged();
    // A failed write is logged by the store; the banner stays hidden until the program ends.
    if (m_root)
        m_root->store().writeDismissedAnnouncements(m_dismissed);
}

void ShellCatalogue::selectGame(const QString& id)
{
    if (m_root) {
        m_root->selectGame(id);
        // The open play session belonged to the previous game.
        m_root->endPlaySession(); // not awaited
    }
    if (m_shellState)
        m_shellState->setCurrentTab(MainShellState::Home);
}

void ShellCatalogue::setServerUnreachable(bool value)
{
    if (value == m_serverUnreachable)
        return;
    m_serverUnreachable = value;
    Q_EMIT serverUnreachableChanged();
}

void ShellCatalogue::setRetrying(bool value)
{
    if (value == m_retrying)
        return;
    m_retrying = value;
    Q_EMIT retryingChanged();
}

ShellCatalogue::Sources ShellCatalogue::sourcesOf(AppRoot* root)
{
    Sources sources;
    if (!root)
        return sources;
    QPointer<AppRoot> r(root);

    // The shell asks for servers with a tunnel client of its own, made for the current
    // token; calls in flight keep the one they started with.
    struct OwnTunnel
    {
        std::shared_ptr<TunnelApi> api;
        QString token;
    };
    auto tunnel = std::make_shared<OwnTunnel>();
    sources.fetchServers = [r, tunnel]() -> QCoro::Task<std::optional<QList<ServerNode>>> {
        if (!r || !r->token())
            co_return std::nullopt;
        // The client is rebuilt only when there is none yet or the token has changed. Calls with
        // the same token share one client.
        if (!tunnel->api || tunnel->token != *r->token()) {
            tunnel->token = *r->token();
            tunnel->api = std::make_shared<TunnelApi>(tunnel->token, r->baseUrl());
        }
        // The local shared_ptr keeps this call's client alive across the await, even if a call
        // with a new token replaces tunnel->api.
        const std::shared_ptr<TunnelApi> api = tunnel->api;
        QList<ServerNode> servers = co_await api->fetchServers();
        co_return servers;
    };
    sources.fetchAnnouncements = [r]() -> QCoro::Task<std::optional<QList<Announcement>>> {
        // Without a root or a content client the answer is nullopt, which loadAnnouncements treats
        // as no change.
        ContentApi* api = r ? r->services().content.get() : nullptr;
        if (!api)
            co_return std::nullopt;
        QList<Announcement> announcements = co_await api->fetchAnnouncements();
        co_return announcements;
    };
    sources.refreshGames = [r]() -> QCoro::Task<> {
        if (r)
            co_await r->refreshGames();
    };
    sources.baseUrl = [r] { return r ? r->baseUrl() : QString(); };
    return sources;
}

}
