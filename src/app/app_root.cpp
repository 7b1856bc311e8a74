#include "app/app_root.h"

#include "app/settings_store.h"
#include "ui/login_model.h"

#include <QJSEngine>
#include <QLoggingCategory>
#include <QPointer>

Q_DECLARE_LOGGING_CATEGORY(lcStartup)

namespace velmora {

namespace {
QPointer<AppRoot> g_instance;
}

AppRoot::AppRoot(SettingsStore& store, StartupValues values, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_phone(std::move(values.phone))
    , m_token(std::move(values.token))
    , m_gameId(std::move(values.gameId))
    , m_exitNode(std::move(values.exitNode))
    , m_viaNode(std::move(values.viaNode))
    , m_fingerprint(std::move(values.fingerprint))
{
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

void AppRoot::configureLogin(LoginModel& login)
{
    const QString revoked = m_revokedMessage;
    m_revokedMessage.clear(); // shown once
    login.configure(m_requestCode, m_verifyCode, m_fingerprint, revoked);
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

void AppRoot::setViaNode(const QString& id)
{
    m_viaNode = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
    Q_EMIT viaNodeChanged();
    // Empty text is how "no via server" is kept; the store reads it back as none.
    if (!m_store.writeText(SettingsStore::kViaNode, id))
        qCWarning(lcStartup).noquote() << QStringLiteral("ذخیرهی سرور واسط نشد: ") + QStringLiteral("نوشتن در فایل تنظیمات");
}

}
