/*
 * Keeps a small JSON file that maps recently routed console addresses to the local time each was
 * last recorded. record reads the file, keeps recent valid entries, stamps the new addresses,
 * trims to the newest kMaxEntries and writes the result back atomically. load returns the recent
 * valid addresses, newest first. Without a resolved path, both do nothing.
 */
#include "sharing/console_route_journal.h"

#include "app/log_line.h"
#include "platform/app_data_dir.h"
#include "platform/atomic_file.h"
#include "platform/data_files.h"
#include "platform/private_files.h"
#include "routing/tunnel_address_filter.h"
#include "sharing/sharing_logging.h"

#include <QDir>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <vector>

namespace velmora {

namespace {

// 256 entries of an address and a time take a few kilobytes; anything far larger is not ours.
constexpr qint64 kMaxJournalBytes = 256 * 1024;

// Resolved once by instance(); if it fails, the journal has no path for the life of the process.
std::optional<QString> resolvePath()
{
    const QString folder = platform::applicationSupportFolder();
    QString error;
    if (folder.isEmpty() || !platform::makePrivateFolder(folder, error)) {
        logLine(lcSharing(), QStringLiteral("فهرستِ مسیرهای کنسول باز نشد: ")
                                 + (error.isEmpty() ? QStringLiteral("پوشهی برنامه در دسترس نیست") : error));
        return std::nullopt;
    }
    return QDir(folder).filePath(QStringLiteral("console_routes.json"));
}

// The value as a local date and time no more than 7 days before now; none otherwise. A time
// ahead of now (a clock set back, an edited file) is read as now, so it ages out like the rest.
std::optional<QDateTime> recentTime(const QJsonValue& value, const QDateTime& now)
{
    if (!value.isString())
        return std::nullopt;
    const QDateTime time = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    // For example, an entry stamped one hour ahead is returned as now, and record then rewrites it
    // with now's stamp.
    if (time > now)
        return now;
    if (time.secsTo(now) > ConsoleRouteJournal::kKeepSeconds)
        return std::nullopt;
    return time;
}

// Only plain IPv4 unicast addresses are kept: the file is read back into routes.
bool usableAddress(const QString& text)
{
    QHostAddress address;
    // The text must parse as IPv4 and print back exactly as given, so any other spelling or
    // surrounding text is rejected.
    if (!address.setAddress(text) || address.protocol() != QAbstractSocket::IPv4Protocol || address.toString() != text)
        return false;
    return isTunnelableAddress(text);
}

QByteArray readJournal(const QString& path, bool& failed)
{
    const platform::DataFileRead read = platform::readDataFile(path, kMaxJournalBytes);
    // Only a reported failure counts; any other outcome passes its bytes on, and those may be
    // empty.
    failed = read.outcome == platform::DataFileRead::Outcome::failed;
    if (failed)
        logLine(lcSharing(), QStringLiteral("خواندنِ مسیرهای کنسول نشد: ") + read.error);
    return read.bytes;
}

QString isoText(const QDateTime& time)
{
    // The format is fixed-width local time, so comparing these texts as strings orders them by
    // local clock time, which the trim in record relies on.
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

}

ConsoleRouteJournal& ConsoleRouteJournal::instance()
{
    static ConsoleRouteJournal journal(resolvePath());
    return journal;
}

ConsoleRouteJournal::ConsoleRouteJournal(std::optional<QString> path, std::function<QDateTime()> now)
    : m_path(std::move(path))
    , m_now(std::move(now))
{
}

QDateTime ConsoleRouteJournal::now() const
{
    return m_now ? m_now() : QDateTime::currentDateTime();
}

void ConsoleRouteJournal::record(const QStringList& addresses)
{
    // Each call reads, merges and writes before returning, so calls never interleave.
    if (!m_path)
        return;
    const QDateTime current = now();
    QJsonObject kept;
    bool failed = false;
    const QJsonDocument document = QJsonDocument::fromJson(readJournal(*m_path, failed));
    // Writing after a failed read would replace every older entry with only the new ones, so
    // nothing is written.
    if (failed)
        return;
    if (document.isObject()) {
        const QJsonObject old = document.object();
        // Old entries are rewritten with the checked time, so a future stamp is saved as now and
        // unusable keys are dropped from the file.
        for (auto it = old.begin(); it != old.end(); ++it)
            if (const auto time = recentTime(it.value(), current); time && usableAddress(it.key()))
                kept.insert(it.key(), isoText(*time));
    }
    const QString stamp = isoText(current);
    // An address already in the journal gets the new stamp, replacing its older one.
    for (const QString& address : addresses)
        if (usableAddress(address))
            kept.insert(address, stamp);
    // Entries are sorted newest stamp first. Because QJsonObject iterates its keys in sorted order
    // and the sort is stable, the lower key is kept among equal stamps.
    if (kept.size() > kMaxEntries) {
        std::vector<std::pair<QString, QString>> entries;
        for (auto it = kept.begin(); it != kept.end(); ++it)
            entries.emplace_back(it.value().toString(), it.key());
        std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        entries.resize(kMaxEntries);
        kept = QJsonObject();
        for (const auto& [value, key] : entries)
            kept.insert(key, value);
    }
    // A failed write (a full disk) keeps the old journal whole.
    QString error;
    if (!platform::writeFileAtomically(*m_path, QJsonDocument(kept).toJson(QJsonDocument::Compact), error))
        logLine(lcSharing(), QStringLiteral("نوشتنِ مسیرهای کنسول نشد: ") + error);
}

QStringList ConsoleRouteJournal::load() const
{
    if (!m_path)
        return {};
    bool failed = false;
    const QJsonDocument document = QJsonDocument::fromJson(readJournal(*m_path, failed));
    // A failed or empty read gives no object here, so load returns an empty list.
    if (!document.isObject())
        return {};
    const QDateTime current = now();
    std::vector<std::pair<QDateTime, QString>> entries;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it)
        if (const auto time = recentTime(it.value(), current); time && usableAddress(it.key()))
            entries.emplace_back(*time, it.key());
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QStringList addresses;
    // Stops at kMaxEntries, so a file edited to hold more entries still yields at most that many,
    // newest first.
    for (const auto& [time, address] : entries) {
        if (addresses.size() == kMaxEntries)
            break;
        addresses << address;
    }
    return addresses;
}

}
