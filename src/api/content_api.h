#pragma once
#include "api/api_client.h"
#include "api/records/announcement.h"
#include "api/records/help_content.h"
#include "api/records/release.h"

#include <QCoroTask>
#include <QList>
#include <optional>

namespace velmora {
class SettingsStore;

// Release, announcements and help texts of one login.
class ContentApi
{
public:
    ContentApi(QString token, QString baseUrl, SettingsStore& store,
               std::optional<std::chrono::milliseconds> timeout = std::nullopt);

    // None when the answer's "release" is not a release object.
    QCoro::Task<std::optional<Release>> fetchLatestRelease();
    // Never raises: a failure is a log line and no announcements.
    QCoro::Task<QList<Announcement>> fetchAnnouncements();
    // The fetched content (cached; an empty one removes the cache and gives the built-in
    // content); on any failure the cached content.
    QCoro::Task<HelpContent> fetchHelpContent();
    HelpContent cachedHelpContent();

    void close() { m_client.close(); }
    ApiClient& client() { return m_client; }

private:
    ApiClient m_client;
    SettingsStore& m_store;
};

}
