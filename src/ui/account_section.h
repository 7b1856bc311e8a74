/*
 * Declares a QML object for the account section that holds the signed-in profile, a loading flag,
 * an optional error text and the Telegram renewal link. Every property except phoneText notifies
 * through the single changed signal. Its outside data comes from a Sources bundle of callables.
 * That bundle is either passed in directly or built from the app root by sourcesOf when QML
 * creates the object with only a parent. The card, statistics and texts are read from m_profile,
 * with subscription() giving the plan when there is one.
 */
#pragma once
#include "api/records/help_content.h"
#include "api/records/profile.h"
#include "ui/link_opener.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

namespace velmora {
class AppRoot;

// The account section of the settings tab: who is signed in, the subscription and the
// statistics, refreshed each time the section opens.
class AccountSection : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString phoneText READ phoneText CONSTANT)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString telegramLink READ telegramLink NOTIFY changed)
    // "error", "loading", "none" or "plan": what the subscription card shows.
    Q_PROPERTY(QString cardState READ cardState NOTIFY changed)
    Q_PROPERTY(QString planTitle READ planTitle NOTIFY changed)
    Q_PROPERTY(QString untilText READ untilText NOTIFY changed)
    Q_PROPERTY(bool active READ active NOTIFY changed)
    Q_PROPERTY(bool hasProgress READ hasProgress NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(QString daysLeftText READ daysLeftText NOTIFY changed)
    Q_PROPERTY(bool canRenew READ canRenew NOTIFY changed)
    Q_PROPERTY(QVariantList stats READ stats NOTIFY changed)

public:
    // Outside dependencies as plain callables: the two asynchronous fetches, the link opener and
    // the clock can each be replaced when constructing with Sources.
    struct Sources
    {
        QString phone; // the ten digits
        // A profile already known at construction, if any.
        std::optional<Profile> profile;
        std::function<QCoro::Task<Profile>()> refreshProfile;
        std::function<QCoro::Task<HelpContent>()> helpContent;
        LinkOpener openLink = openExternalLink;
        // Defaults to the current time in UTC.
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
    };

    // From QML: the process's root.
    explicit AccountSection(QObject* parent = nullptr);
    AccountSection(Sources sources, QObject* parent = nullptr);

    QString phoneText() const;
    QString subtitle() const;
    bool loading() const { return m_loading; }
    // No error is an empty optional, which QML sees as an empty string.
    QString errorText() const { return m_errorText.value_or(QString()); }
    QString telegramLink() const { return m_telegramLink; }
    QString cardState() const;
    QString planTitle() const;
    QString untilText() const;
    bool active() const;
    bool hasProgress() const;
    double progress() const;
    QString daysLeftText() const;
    // Renewal is offered only when the plan is not active and a Telegram link has been loaded; an
    // empty link keeps it false.
    bool canRenew() const { return !active() && !m_telegramLink.isEmpty(); }
    QVariantList stats() const;
    const std::optional<Profile>& profile() const { return m_profile; }

    // The profile and, beside it, the help content's Telegram link.
    Q_INVOKABLE void start();
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void openRenewal();

    // Awaitable forms; the Q_INVOKABLE methods above return nothing.
    QCoro::Task<> refreshNow();
    QCoro::Task<> loadTelegramLink();

Q_SIGNALS:
    void changed();

private:
    static Sources sourcesOf(AppRoot* root);
    const Subscription* subscription() const;

    Sources m_sources;
    std::optional<Profile> m_profile;
    bool m_loading = false;
    // Kept as an optional so that "no error" stays distinct from a stored text.
    std::optional<QString> m_errorText;
    QString m_telegramLink;
};

}
