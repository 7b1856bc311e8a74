/*
 * Fetches the release, the announcements and the help texts through a content-area client, and
 * falls back where it can. Announcements fall back to an empty list, and help texts fall back to
 * the settings store's cache. fetchHelpContent copies the store reference to a local before it
 * suspends on the client's get().
 */
#include "api/content_api.h"

#include "api/json_readers.h"
#include "app/settings_store.h"
#include "app/log_line.h"
#include "app/task_group.h"

namespace velmora {

ContentApi::ContentApi(QString token, QString baseUrl, SettingsStore& store,
                       std::optional<std::chrono::milliseconds> timeout)
    : m_client(ApiArea::content, std::move(token), std::move(baseUrl), timeout), m_store(store)
{
}

QCoro::Task<std::optional<Release>> ContentApi::fetchLatestRelease()
{
    const QJsonObject answer = co_await m_client.get(QStringLiteral("/release/latest"));
    const QJsonValue release = answer.value(QStringLiteral("release"));
    // A missing or non-object "release" gives no release instead of an error; exceptions from the
    // call itself still reach the caller.
    if (!release.isObject())
        co_return std::nullopt;
    co_return Release::fromJson(release.toObject());
}

QCoro::Task<QList<Announcement>> ContentApi::fetchAnnouncements()
{
    QList<Announcement> items;
    try {
        const QJsonObject answer = co_await m_client.get(QStringLiteral("/announcements"));
        items = json::recordList<Announcement>(answer, QStringLiteral("items"));
    } catch (...) {
        logLine(lcApi(), QStringLiteral("اعلانها از سرور نیامد: ") + currentExceptionText());
        items.clear();
    }
    co_return items;
}

QCoro::Task<HelpContent> ContentApi::fetchHelpContent()
{
    SettingsStore& store = m_store; // lives for the whole process
    std::optional<HelpContent> fetched;
    QString failure;
    try {
        const QJsonObject answer = co_await m_client.get(QStringLiteral("/texts"));
        fetched = HelpContent::fromJson(answer);
    } catch (...) {
        failure = currentExceptionText();
    }
    // fetched stays empty only when the call or HelpContent::fromJson threw; the failure is then
    // just logged and the cache answers instead.
    if (!fetched) {
        logLine(lcApi(), QStringLiteral("متنهای اپ از سرور نیامد: ") + failure);
        co_return store.readTextsCache();
    }
    // The fetched content is written to the cache even when it is empty; the caller then gets the
    // built-in content in its place.
    store.writeTextsCache(*fetched);
    co_return fetched->isEmpty() ? HelpContent::builtIn() : *fetched;
}

HelpContent ContentApi::cachedHelpContent()
{
    return m_store.readTextsCache();
}

}
