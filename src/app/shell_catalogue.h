#pragma once
#include "api/records/announcement.h"
#include "api/records/server_node.h"
#include "app/main_shell_state.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>

namespace velmora {
class AppRoot;

// The shell's catalogue work: the server list (and the default exit server), the
// server-unreachable banner with its retry, the announcements and their dismissal, the
// selected game as the home screen shows it, and choosing a game.
class ShellCatalogue : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(velmora::MainShellState* shellState READ shellState WRITE setShellState NOTIFY shellStateChanged)
    Q_PROPERTY(bool serverUnreachable READ serverUnreachable NOTIFY serverUnreachableChanged)
    Q_PROPERTY(bool retrying READ retrying NOTIFY retryingChanged)
    Q_PROPERTY(QString retryText READ retryText NOTIFY retryingChanged)
    Q_PROPERTY(QString unreachableText READ unreachableText CONSTANT)
    Q_PROPERTY(QVariantList servers READ serverViews NOTIFY serversChanged)
    Q_PROPERTY(QVariantList announcements READ announcementViews NOTIFY announcementsChanged)
    Q_PROPERTY(QVariantMap selectedGame READ selectedGameView NOTIFY selectedGameChanged)
    Q_PROPERTY(QString baseUrl READ baseUrl NOTIFY baseUrlChanged)

public:
    // Where the lists come from. Each call looks up the current per-login clients and
    // answers none when there is no client to ask (a phone restored without a token); an
    // empty function counts the same.
    struct Sources
    {
        std::function<QCoro::Task<std::optional<QList<ServerNode>>>()> fetchServers;
        std::function<QCoro::Task<std::optional<QList<Announcement>>>()> fetchAnnouncements;
        std::function<QCoro::Task<>()> refreshGames;
        std::function<QString()> baseUrl;
    };

    // From QML: the process's root and the clients it holds.
    explicit ShellCatalogue(QObject* parent = nullptr);
    ShellCatalogue(AppRoot* root, Sources sources, QObject* parent = nullptr);

    MainShellState* shellState() const { return m_shellState; }
    void setShellState(MainShellState* state);
    bool serverUnreachable() const { return m_serverUnreachable; }
    bool retrying() const { return m_retrying; }
    QString retryText() const;
    static QString unreachableText() { return QStringLiteral("اتصال به سرور برقرار نیست. اینترنتت را بررسی کن."); }
    const QList<ServerNode>& servers() const { return m_servers; }
    const QList<Announcement>& shownAnnouncements() const { return m_shown; }
    QVariantList serverViews() const;
    QVariantList announcementViews() const;
    QVariantMap selectedGameView() const;
    QString baseUrl() const;

    // The shell's start: server list and announcements, in the background.
    Q_INVOKABLE void start();
    // The banner's button; does nothing while a retry runs.
    Q_INVOKABLE void retry();
    Q_INVOKABLE void dismissAnnouncement(const QString& id);
    // A tap on a game: the root's selection (written to the store), then the home tab.
    Q_INVOKABLE void selectGame(const QString& id);
    // A connect that could not reach the backend raises the banner too.
    void markServerUnreachable() { setServerUnreachable(true); }

    QCoro::Task<> loadServers();
    QCoro::Task<> loadAnnouncements();
    // The three loads at once; the flag is held until all have ended.
    QCoro::Task<> retryAll();

Q_SIGNALS:
    void shellStateChanged();
    void serverUnreachableChanged();
    void retryingChanged();
    void serversChanged();
    void announcementsChanged();
    void selectedGameChanged();
    void baseUrlChanged();

private:
    void setServerUnreachable(bool value);
    void setRetrying(bool value);
    static Sources sourcesOf(AppRoot* root);

    QPointer<AppRoot> m_root;
    Sources m_sources;
    QPointer<MainShellState> m_shellState;
    QList<ServerNode> m_servers;
    QList<Announcement> m_shown;
    QSet<QString> m_dismissed;
    bool m_serverUnreachable = false;
    bool m_retrying = false;
};

}
