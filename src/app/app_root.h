#pragma once
#include "app/startup_values.h"

#include <QCoroTask>
#include <QObject>
#include <functional>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace velmora {
class SettingsStore;
class LoginModel;
struct OtpChallenge;
struct LoginResult;

// Lives for the whole process: holds the login gate (the stored phone), the user's
// choices and, once signed in, the per-login objects.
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
    Q_PROPERTY(QString fingerprint READ fingerprint CONSTANT)

public:
    AppRoot(SettingsStore& store, StartupValues values, QObject* parent = nullptr);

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
    SettingsStore& store() { return m_store; }

    // Hands a login screen its backend calls, the fingerprint and the revoked message (once).
    void configureLogin(LoginModel& login);

    Q_INVOKABLE void selectGame(const QString& gameId);
    Q_INVOKABLE void setExitNode(const QString& id);
    // Empty text clears the via server.
    Q_INVOKABLE void setViaNode(const QString& id);

Q_SIGNALS:
    void phoneChanged();
    void selectedGameChanged();
    void exitNodeChanged();
    void viaNodeChanged();

protected:
    void setPhone(std::optional<QString> phone);

private:
    SettingsStore& m_store;
    std::optional<QString> m_phone;
    std::optional<QString> m_token;
    std::optional<QString> m_gameId;
    std::optional<QString> m_exitNode;
    std::optional<QString> m_viaNode;
    QString m_fingerprint;
    QString m_revokedMessage;
    std::function<QCoro::Task<OtpChallenge>(QString)> m_requestCode;
    std::function<QCoro::Task<LoginResult>(QString, QString, QString)> m_verifyCode;
};

}
