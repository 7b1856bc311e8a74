#pragma once
#include "api/records/profile.h"
#include "app/login_services.h"
#include "app/task_group.h"
#include "app/startup_values.h"
#include "connection/connection_controller.h"

#include <QCoroTask>
#include <QObject>
#include <functional>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace velmora {
class AccountApi;
class SettingsStore;
class TokenVault;
struct OtpChallenge;
struct LoginResult;

// Lives for the whole process: holds the login gate (the stored phone), the user's
// choices and, while a token is held, the per-login objects; carries out sign-in, logout
// and revocation.
class AppRoot : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool loggedIn READ loggedIn NOTIFY phoneChanged)
    Q_PROPERTY(QString phone READ phoneText NOTIFY phoneChanged)
    Q_PROPERTY(QString selectedGameId READ selectedGameId NOTIFY selectedGameChanged)
    Q_PROPERTY(QString exitNode READ exitNode NOTIFY exitNodeChanged)
    Q_PROPERTY(QString viaNode READ viaNode NOTIFY viaNodeChanged)
    Q_PROPERTY(bool autoReconnect READ autoReconnect WRITE setAutoReconnect NOTIFY autoReconnectChanged)
    Q_PROPERTY(QString fingerprint READ fingerprint CONSTANT)
    Q_PROPERTY(QString baseUrl READ baseUrl CONSTANT)

public:
    AppRoot(SettingsStore& store, TokenVault& vault, StartupValues values, QObject* parent = nullptr);
    ~AppRoot() override;

    // The instance QML sees; set once by main (or a test) before QML is loaded.
    static void setInstance(AppRoot* root);
    static AppRoot* instance();
    static AppRoot* create(QQmlEngine*, QJSEngine*);

    bool loggedIn() const { return m_phone.has_value(); }
    QString phoneText() const { return m_phone.value_or(QString()); }
    QString selectedGameId() const { return m_gameId.value_or(QString()); }
    QString exitNode() const { return m_exitNode.value_or(QString()); }
    QString viaNode() const { return m_viaNode.value_or(QString()); }
    QString fingerprint() const { return m_fingerprint; }
    QString baseUrl() const { return m_baseUrl; }
    SettingsStore& store() { return m_store; }
    bool hasToken() const { return m_token.has_value(); }
    const std::optional<Profile>& profile() const { return m_profile; }
    const QList<Game>& games() const { return m_games; }
    // The game of the list with the selected id, or none.
    std::optional<Game> selectedGame() const;
    // The session token, for a client a page keeps for itself; none without a session.
    const std::optional<QString>& token() const { return m_token; }
    LoginServices& services() { return m_services; }
    // The connection of the login; none without a token.
    ConnectionController* connection() const { return m_services.connection.get(); }

    // Makes the connection of a login; the real one unless a test hands in another.
    using ConnectionFactory = std::function<std::unique_ptr<ConnectionController>(
        QString token, QString baseUrl, ConnectionController::Revoked onRevoked)>;
    void setConnectionFactory(ConnectionFactory factory) { m_connectionFactory = std::move(factory); }
    AccountApi& accountApi() { return *m_accountApi; }

    // The play-session heartbeat period of the reporters built from now on (a minute).
    void setHeartbeatPeriod(std::chrono::milliseconds period) { m_heartbeatPeriod = period; }

    // Once the interface is up: with a restored token, builds the per-login objects and
    // reads the profile in the background.
    void start();
    void onLoggedIn(const LoginResult& result);
    void onRevoked(const QString& message);
    Q_INVOKABLE void logout(bool tellServer = true);
    // Raises ApiError "unauthorized" without a token; other errors go to the caller.
    QCoro::Task<Profile> refreshProfile();
    QCoro::Task<> refreshGames();
    // The close's last step: ends the open play session.
    QCoro::Task<> endPlaySession();
    // True from a user's logout until the server has been told (or the call has failed).
    bool serverLogoutPending() const { return m_pendingLogout.has_value() || m_logoutCallsInFlight > 0; }
    // The close's share of a logout still waiting for its teardown: gives the teardown a
    // moment, then tells the server; never throws.
    QCoro::Task<> finishLogoutForExit();
    // The close's disconnect: an attempt still connecting is stopped and waited for, the
    // tunnel goes down and the lease is released before the process ends.
    QCoro::Task<> disconnectForExit();

    // What a login screen needs: its backend calls, the fingerprint and the revoked message,
    // which is handed out once.
    struct LoginSetup
    {
        std::function<QCoro::Task<OtpChallenge>(QString)> requestCode;
        std::function<QCoro::Task<LoginResult>(QString, QString, QString)> verifyCode;
        QString fingerprint;
        QString revokedMessage;
    };
    LoginSetup takeLoginSetup();

    Q_INVOKABLE void selectGame(const QString& gameId);
    Q_INVOKABLE void setExitNode(const QString& id);
    // A connection found dead is built again by itself; on unless the user turned it off.
    bool autoReconnect() const;
    void setAutoReconnect(bool on);
    // Empty text clears the via server.
    Q_INVOKABLE void setViaNode(const QString& id);

Q_SIGNALS:
    void phoneChanged();
    void selectedGameChanged();
    void exitNodeChanged();
    void autoReconnectChanged();
    void viaNodeChanged();
    void profileChanged();
    void gamesChanged();
    // A logout's teardown (play session end, lease release) has ended or timed out.
    void logoutTeardownEnded();
    // A server logout call has ended, either way.
    void serverLogoutFinished();
    // The signed-in clients (content, support, games, connection) were made for a new token.
    void servicesBuilt();

protected:
    void setPhone(std::optional<QString> phone);

private:
    void buildServices(const QString& token);
    void closeServices();
    void replaceGames(const QList<Game>& games);
    QCoro::Task<> fetchProfileAtStart(QString token);
    QCoro::Task<> fetchCatalogue();
    // Waits for the teardown steps, then (with a token) tells the server; never throws.
    QCoro::Task<> finishLogout(std::vector<AsyncStep> teardown, std::optional<QString> serverToken);
    // Sends the pending server logout, if any; never throws.
    QCoro::Task<> sendServerLogout();

    SettingsStore& m_store;
    TokenVault& m_vault;
    QString m_baseUrl;
    std::unique_ptr<AccountApi> m_accountApi;
    LoginServices m_services;
    std::optional<Profile> m_profile;
    QList<Game> m_games;
    std::optional<QString> m_phone;
    std::optional<QString> m_token;
    std::optional<QString> m_gameId;
    std::optional<QString> m_exitNode;
    std::optional<QString> m_viaNode;
    QString m_fingerprint;
    QString m_revokedMessage;
    std::optional<QString> m_pendingLogout; // the token the server's logout still has to end
    int m_logoutCallsInFlight = 0;
    std::chrono::milliseconds m_heartbeatPeriod = std::chrono::seconds(60);
    std::function<QCoro::Task<OtpChallenge>(QString)> m_requestCode;
    std::function<QCoro::Task<LoginResult>(QString, QString, QString)> m_verifyCode;
    ConnectionFactory m_connectionFactory;
};

}
