#include "sharing/sharing_state_file.h"

#include "app/log_line.h"
#include "platform/app_data_dir.h"
#include "sharing/sharing_logging.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>

namespace velmora {

namespace {
std::optional<QString> resolvePath()
{
    const QString folder = platform::applicationSupportFolder();
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        logLine(lcSharing(), QStringLiteral("تنظیمِ اشتراکِ مستقیم باز نشد: ") + QStringLiteral("پوشهی برنامه در دسترس نیست"));
        return std::nullopt;
    }
    return QDir(folder).filePath(QStringLiteral("console_direct.json"));
}
}

SharingStateFile& SharingStateFile::instance()
{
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
    QFile file(*m_path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    return document.isObject() ? document.object() : QJsonObject();
}

void SharingStateFile::update(const QJsonObject& entries)
{
    if (!m_path)
        return;
    QJsonObject object = load();
    for (auto it = entries.begin(); it != entries.end(); ++it)
        object.insert(it.key(), it.value());
    QSaveFile file(*m_path);
    const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Compact);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        logLine(lcSharing(), QStringLiteral("تنظیمِ اشتراکِ مستقیم نوشته نشد: ") + file.errorString());
}

}
