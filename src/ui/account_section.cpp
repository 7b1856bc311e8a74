/*
 * Backs the account card with a profile and a renewal link from swappable Sources, which are
 * either built from the process root or passed in ready made. The card starts from the root's
 * stored profile. start runs refreshNow, which fetches a fresh profile, and loadTelegramLink,
 * which fetches the link that the renewal button opens. The getters derive everything else from
 * the current profile's subscription and Sources::now. Every change is announced through the
 * single changed signal.
 */
#include "ui/account_section.h"

#include "api/user_error_text.h"

#include "api/api_error.h"
#include "api/content_api.h"
#include "app/app_root.h"
#include "app/notices.h"
#include "app/settings_store.h"
#include "ui/account_view.h"
#include "app/persian_format.h"
#include "app/phone_format.h"

#include <QPointer>

namespace velmora {

AccountSection::AccountSection(QObject* parent)
    : AccountSection(sourcesOf(AppRoot::instance()), parent)
{
}

AccountSection::AccountSection(Sources sources, QObject* parent)
    : QObject(parent)
    , m_sources(std::move(sources))
    , m_profile(m_sources.profile)
{
}

AccountSection::Sources AccountSection::sourcesOf(AppRoot* root)
{
    Sources sources;
    if (!root)
        return sources;
    QPointer<AppRoot> guard(root);
    sources.phone = root->phoneText();
    sources.profile = root->profile();
    // If the root is gone, the fetch throws an ApiError, so refreshNow shows an error text instead
    // of awaiting a dead root.
    sources.refreshProfile = [guard]() -> QCoro::Task<Profile> {
        if (!guard)
            throw ApiError(QStringLiteral("unauthorized"), QString::fromUtf8("وارد نشدهای."));
        co_return co_await guard->refreshProfile();
    };
    sources.helpContent = [guard]() -> QCoro::Task<HelpContent> {
        if (!guard)
            co_return HelpContent();
        if (ContentApi* content = guard->services().content.get())
            co_return co_await content->fetchHelpContent();
        co_return guard->store().readTextsCache();
    };
    return sources;
}

const Subscription* AccountSection::subscription() const
{
    return m_profile && m_profile->subscription ? &*m_profile->subscription : nullptr;
}

QString AccountSection::phoneText() const
{
    return displayPhone(m_sources.phone);
}

QString AccountSection::subtitle() const
{
    return memberSinceText(m_profile);
}

QString AccountSection::cardState() const
{
    // The order matters. A subscription wins over an error, so a failed refresh keeps showing a
    // known plan, and loading shows only while no profile exists yet.
    if (subscription())
        return QStringLiteral("plan");
    if (m_errorText)
        return QStringLiteral("error");
    if (m_loading && !m_profile)
        return QStringLiteral("loading");
    return QStringLiteral("none");
}

QString AccountSection::planTitle() const
{
    return subscription() ? subscription()->planTitle : QString();
}

QString AccountSection::untilText() const
{
    return subscription() ? QStringLiteral("تا ") + toPersianDate(subscription()->expiresAt) : QString();
}

bool AccountSection::active() const
{
    // The check is strictly before expiry, so at the exact expiry time the plan already counts as
    // inactive.
    return subscription() && m_sources.now() < subscription()->expiresAt;
}

bool AccountSection::hasProgress() const
{
    return subscription() && subscription()->startedAt.has_value();
}

double AccountSection::progress() const
{
    return subscription() ? subscriptionRemainingShare(*subscription(), m_sources.now()) : 0;
}

QString AccountSection::daysLeftText() const
{
    return subscription() ? toPersianDigits(QString::number(subscription()->daysLeft(m_sources.now()))) : QString();
}

QVariantList AccountSection::stats() const
{
    QVariantList list;
    if (m_profile) {
        for (const StatTile& tile : accountStatTiles(*m_profile))
            list.append(tile.toVariant());
    }
    return list;
}

void AccountSection::start()
{
    refreshNow();      // not awaited; catches its own failures
    loadTelegramLink(); // not awaited; failures are ignored
}

void AccountSection::refresh()
{
    refreshNow(); // not awaited
}

QCoro::Task<> AccountSection::refreshNow()
{
    // If a refresh is already running or there is no fetcher, the call does nothing.
    if (m_loading || !m_sources.refreshProfile)
        co_return;
    QPointer self(this);
    m_loading = true;
    // The previous error is cleared up front so the card does not keep showing it during the new
    // attempt.
    m_errorText.reset();
    Q_EMIT changed();
    std::optional<Profile> answer;
    QString failure;
    try {
        answer = co_await m_sources.refreshProfile();
    } catch (...) {
        failure = userErrorText();
    }
    if (!self)
        co_return;
    m_loading = false;
    // A failure keeps the old profile and only sets the error text.
    if (answer)
        m_profile = std::move(answer);
    else
        m_errorText = failure;
    Q_EMIT changed();
}

QCoro::Task<> AccountSection::loadTelegramLink()
{
    if (!m_sources.helpContent)
        co_return;
    QPointer self(this);
    std::optional<HelpContent> content;
    try {
        content = co_await m_sources.helpContent();
    } catch (...) {
        co_return; // the renewal button just stays away
    }
    // The section may have been destroyed while the help content was awaited.
    if (!self)
        co_return;
    // Only the telegram link is kept, because it is the one openRenewal opens.
    m_telegramLink = content->links.telegram;
    Q_EMIT changed();
}

void AccountSection::openRenewal()
{
    bool opened = false;
    try {
        // A missing opener, a false return and a throw all end in the failure notice.
        opened = m_sources.openLink && m_sources.openLink(m_telegramLink);
    } catch (...) {
        opened = false;
    }
    if (!opened)
        Notices::instance().show(QStringLiteral("نشد ربات تلگرام را باز کنیم."));
}

}
