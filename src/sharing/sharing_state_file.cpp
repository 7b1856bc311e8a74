/*
 * Reads and rewrites the sharing state file as one compact JSON object. The path is resolved once,
 * on the first call to instance(). If the application folder is empty or cannot be made private,
 * the path is none: every load then returns an empty object and every update returns false. An
 * update reads the current file, merges the given keys over it and writes the whole object back
 * atomically.
 */
#include "sharing/sharing_state_file.h"

#include "app/log_line.h"
#include "platform/app_data_dir.h"
#include "platform/atomic_file.h"
#include "platform/data_files.h"
#include "platform/private_files.h"
#include "sharing/sharing_logging.h"

#include <QDir>
#include <QJsonDocument>

namespace velmora {

namespace {
std::optional<QString> resolvePath()
{
    const QString folder = platform::applicationSupportFolder();
    QString error;
    // An empty error after a failure means the folder itself was unavailable, so a fixed text is
    // logged instead.
    if (folder.isEmpty() || !platform::makePrivateFolder(folder, error)) {
        logLine(lcSharing(), QStringLiteral("تنظیمِ اشتراکِ مستقیم باز نشد: ") + (error.isEmpty() ? QStringLiteral("پوشهی برنامه در دسترس نیست") : error));
        return std::nullopt;
    }
    return QDir(folder).filePath(QStringLiteral("console_direct.json"));
}
}

SharingStateFile& SharingStateFile::instance()
{
    // A function-local static, so resolvePath runs once, on the first call.
    static SharingStateFile file(resolvePath());
    return file;
}

SharingStateFile::SharingStateFile(std::optional<QString> path)
    : m_path(std::move(path))
{
}

QJsonObject SharingStateFile::load() const
{
    if (!m_path)
        return {};
    const platform::DataFileRead read = platform::readDataFile(*m_path, kMaxBytes);
    // Only a failed read is logged; any other outcome that is not ok gives an empty object
    // silently.
    if (read.outcome == platform::DataFileRead::Outcome::failed)
        logLine(lcSharing(), QStringLiteral("تنظیمِ اشتراکِ مستقیم خوانده نشد: ") + read.error);
    if (!read.ok())
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(read.bytes);
    return document.isObject() ? document.object() : QJsonObject();
}

bool SharingStateFile::update(const QJsonObject& entries)
{
    if (!m_path)
        return false;
    // A record that exists but cannot be read is not replaced by a partial one.
    const platform::DataFileRead read = platform::readDataFile(*m_path, kMaxBytes);
    if (read.outcome == platform::DataFileRead::Outcome::failed) {
        logLine(lcSharing(), QStringLiteral("تنظیمِ اشتراکِ مستقیم نوشته نشد: ") + read.error);
        return false;
    }
    const QJsonDocument document = QJsonDocument::fromJson(read.bytes);
    // Content that is not a JSON object starts over as an empty object. For example,
    // {"active":true,"adapter":"Ethernet"} updated with {"active":false} becomes
    // {"active":false,"adapter":"Ethernet"}.
    QJsonObject object = document.isObject() ? document.object() : QJsonObject();
    for (auto it = entries.begin(); it != entries.end(); ++it)
        object.insert(it.key(), it.value());
    // A full disk or any failed write keeps the old record whole: it is what undoes sharing.
    QString error;
    if (!platform::writeFileAtomically(*m_path, QJsonDocument(object).toJson(QJsonDocument::Compact), error)) {
        logLine(lcSharing(), QStringLiteral("تنظیمِ اشتراکِ مستقیم نوشته نشد: ") + error);
        return false;
    }
    return true;
}

}
