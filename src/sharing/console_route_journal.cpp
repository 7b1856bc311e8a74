#include "sharing/console_route_journal.h"

#include "app/log_line.h"
#include "platform/app_data_dir.h"
#include "sharing/sharing_logging.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <algorithm>
#include <vector>

namespace velmora {

namespace {

std::optional<QString> resolvePath()
{
    const QString folder = platform::applicationSupportFolder();
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        logLine(lcSharing(), QStringLiteral("فهرستِ مسیرهای کنسول باز نشد: ") + QStringLiteral("پوشهی برنامه در دسترس نیست"));
        return std::nullopt;
    }
    return QDir(folder).filePath(QStringLiteral("console_routes.json"));
}

// The value as a local date and time no more than 7 days before now; none otherwise.
std::optional<QDateTime> recentTime(const QJsonValue& value, const QDateTime& now)
{
    if (!value.isString())
        return std::nullopt;
    const QDateTime time = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    if (time.secsTo(now) > ConsoleRouteJournal::kKeepSeconds)
        return std::nullopt;
    return time;
}

QString isoText(const QDateTime& time)
{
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
    QFile existing(*m_path);
    if (existing.open(QIODevice::ReadOnly)) {
        const QJsonDocument document = QJsonDocument::fromJson(existing.readAll());
        if (document.isObject()) {
            const QJsonObject old = document.object();
            for (auto it = old.begin(); it != old.end(); ++it)
                if (recentTime(it.value(), current))
                    kept.insert(it.key(), it.value());
        }
        existing.close();
    }
    const QString stamp = isoText(current);
    for (const QString& address : addresses)
        kept.insert(address, stamp);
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
    QSaveFile file(*m_path);
    const QByteArray text = QJsonDocument(kept).toJson(QJsonDocument::Compact);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        logLine(lcSharing(), QStringLiteral("نوشتنِ مسیرهای کنسول نشد: ") + file.errorString());
}

QStringList ConsoleRouteJournal::load() const
{
    if (!m_path)
        return {};
    QFile file(*m_path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly)) {
        logLine(lcSharing(), QStringLiteral("خواندنِ مسیرهای کنسول نشد: ") + file.errorString());
        return {};
    }
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        return {};
    const QDateTime current = now();
    std::vector<std::pair<QDateTime, QString>> entries;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it)
        if (const auto time = recentTime(it.value(), current))
            entries.emplace_back(*time, it.key());
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QStringList addresses;
    for (const auto& [time, address] : entries) {
        if (addresses.size() == kMaxEntries)
            break;
        addresses << address;
    }
    return addresses;
}

}
