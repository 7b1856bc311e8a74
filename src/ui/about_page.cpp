/*
 * Backs the about section with data from swappable Sources, which are either built from the
 * process root or passed in ready made. start fills the version from package information and
 * launches loadLinks, which fills the channel list. checkForUpdate runs checkNow, which compares
 * the latest release with the installed version and then either emits updateAvailable or posts a
 * notice. After every await, each coroutine checks a QPointer to the page and stops if the page
 * was destroyed in the meantime. Failures become notices instead of exceptions.
 */
#include "ui/about_page.h"

#include "api/content_api.h"
#include "app/app_root.h"
#include "app/notices.h"
#include "app/settings_store.h"
#include "platform/os_version.h"
#include "app/persian_format.h"
#include "ui/version_text.h"

#include <QPointer>

namespace velmora {

AboutPage::AboutPage(QObject* parent)
    : AboutPage(sourcesOf(AppRoot::instance()), parent)
{
}

AboutPage::AboutPage(Sources sources, QObject* parent)
    : QObject(parent)
    , m_sources(std::move(sources))
{
}

AboutPage::Sources AboutPage::sourcesOf(AppRoot* root)
{
    Sources sources;
    sources.osText = platform::osVersionText();
    sources.osLabel = platform::osLabel();
    if (!root)
        return sources;
    // The lambdas may run after the root is gone, and the guard turns that case into an error or
    // an empty result instead of a dangling call.
    QPointer<AppRoot> guard(root);
    // This is set only when content exists now. A later sign-out is caught by the throw below,
    // which checkNow reports as a connection failure.
    if (root->services().content) {
        sources.latestRelease = [guard]() -> QCoro::Task<std::optional<Release>> {
            ContentApi* content = guard ? guard->services().content.get() : nullptr;
            if (!content)
                throw std::runtime_error("signed out");
            co_return co_await content->fetchLatestRelease();
        };
    }
    // When signed in, help content comes from the server; otherwise it comes from the cached
    // texts, so the links still show when signed out.
    sources.helpContent = [guard]() -> QCoro::Task<HelpContent> {
        if (!guard)
            co_return HelpContent();
        if (ContentApi* content = guard->services().content.get())
            co_return co_await content->fetchHelpContent();
        co_return guard->store().readTextsCache();
    };
    return sources;
}

QString AboutPage::versionText() const
{
    return versionDisplayText(m_version, m_build);
}

QString AboutPage::windowsText() const
{
    return windowsVersionText(m_sources.osText);
}

QString AboutPage::checkText() const
{
    return m_checking ? QStringLiteral("در حال بررسی…") : QStringLiteral("آخرین نسخه");
}

QVariantList AboutPage::linkViews() const
{
    struct Channel
    {
        QString url, label, icon;
    };
    // The channels are kept in a fixed order, and one with an empty url is left out of the views.
    const Channel channels[] = {
        {m_links.telegram, QStringLiteral("تلگرام"), QStringLiteral("send")},
        {m_links.instagram, QStringLiteral("اینستاگرام"), QStringLiteral("photo_camera")},
        {m_links.website, QStringLiteral("وبسایت"), QStringLiteral("language")},
    };
    QVariantList views;
    for (const Channel& channel : channels) {
        if (!channel.url.isEmpty())
            views.append(QVariantMap{{QStringLiteral("url"), channel.url},
                                     {QStringLiteral("label"), channel.label},
                                     {QStringLiteral("icon"), channel.icon}});
    }
    return views;
}

void AboutPage::start()
{
    std::optional<platform::PackageInfo> info;
    // A reader that throws counts as no package information.
    try {
        info = m_sources.packageInfo ? m_sources.packageInfo() : std::nullopt;
    } catch (...) {
        info.reset();
    }
    // Without information the version becomes an empty string and the build keeps its previous
    // value.
    m_version = info ? info->version : QString();
    if (info)
        m_build = info->build;
    Q_EMIT changed();
    loadLinks(); // not awaited; failures are ignored
}

QCoro::Task<> AboutPage::loadLinks()
{
    if (!m_sources.helpContent)
        co_return;
    QPointer self(this);
    std::optional<HelpContent> content;
    try {
        content = co_await m_sources.helpContent();
    } catch (...) {
        co_return;
    }
    // The page may have been destroyed while the help content was awaited.
    if (!self)
        co_return;
    m_links = content->links;
    Q_EMIT changed();
}

void AboutPage::checkForUpdate()
{
    checkNow(); // not awaited; catches its own failures
}

QCoro::Task<> AboutPage::checkNow()
{
    // While a check is already running, further clicks do nothing until it ends.
    if (m_checking)
        co_return;
    if (!m_sources.latestRelease) {
        notice(QStringLiteral("برای بررسی باید وارد حسابت شده باشی."));
        co_return;
    }
    QPointer self(this);
    m_checking = true;
    Q_EMIT changed();
    std::optional<Release> release;
    bool failed = false;
    try {
        release = co_await m_sources.latestRelease();
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    // This is cleared before any notice so the button returns to its idle text.
    m_checking = false;
    Q_EMIT changed();
    if (failed) {
        notice(QStringLiteral("به سرور وصل نشدیم. دوباره تلاش کن."));
        co_return;
    }
    if (!release) {
        notice(QStringLiteral("نسخهی تازهای منتشر نشده."));
        co_return;
    }
    // A result of zero or more means the installed version is the same or newer. With no version,
    // an empty string is compared.
    if (compareVersions(m_version.value_or(QString()), release->version) >= 0) {
        notice(QStringLiteral("همین حالا آخرین نسخه را داری."));
        co_return;
    }
    Q_EMIT updateAvailable(QVariantMap{{QStringLiteral("version"), release->version},
                                       {QStringLiteral("versionText"), persianVersion(release->version)},
                                       {QStringLiteral("mandatory"), release->mandatory},
                                       {QStringLiteral("notes"), release->notes},
                                       {QStringLiteral("downloadUrl"), release->downloadUrl}});
}

void AboutPage::openLink(const QString& url, const QString& label)
{
    bool opened = false;
    try {
        // A missing opener, a false return and a throw all lead to the failure notice that names
        // the label.
        opened = m_sources.openLink && m_sources.openLink(url);
    } catch (...) {
        opened = false;
    }
    if (!opened)
        notice(QStringLiteral("نشد ") + label + QStringLiteral(" را باز کنیم"));
}

void AboutPage::notice(const QString& text)
{
    Notices::instance().show(text);
}

}
