#include "app/settings_store.h"

#include "platform/app_data_dir.h"
#include "platform/atomic_file.h"
#include "platform/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

Q_LOGGING_CATEGORY(lcStore, "velmora.store")

namespace velmora {

namespace {
// Every key is stored behind this prefix, so the file can hold other values beside ours.
const QString kPrefix = QStringLiteral("velmora.");
}

SettingsStore::SettingsStore(QString filePath) : m_path(std::move(filePath)) {}

QString SettingsStore::defaultFilePath()
{
    return platform::applicationSupportFolder() + QStringLiteral("/settings.json");
}

void SettingsStore::ensureLoaded()
{
    if (m_loaded)
        return;
    load();
    if (m_unsaved.isEmpty())
        return;
    // What this run wrote while the file could not be read wins over the file.
    for (auto it = m_unsaved.begin(); it != m_unsaved.end(); ++it)
        m_values.insert(it.key(), it.value());
    m_unsaved = {};
    try {
        persist();
    } catch (const Failure& f) {
        qCWarning(lcStore).noquote() << "نوشتن تنظیمات نشد: " + f.text;
    }
}

QJsonValue SettingsStore::lookup(const QString& key)
{
    try {
        ensureLoaded();
    } catch (const Failure&) {
        if (m_unsaved.contains(key))
            return m_unsaved.value(key);
        throw;
    }
    return m_values.value(key);
}

void SettingsStore::load()
{
    QFile file(m_path);
    if (!file.exists()) {
        m_values = {};
        m_foreign = {};
        m_loaded = true;
        return;
    }
    if (!file.open(QIODevice::ReadOnly))
        throw Failure{file.errorString()};
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Failure{file.errorString()};
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    QJsonObject loaded;
    QJsonObject foreign;
    if (!doc.isObject()) {
        // A damaged file would otherwise block every later write; keep it aside for support.
        const QString aside = m_path + QStringLiteral(".damaged");
        QFile::remove(aside);
        QString error;
        if (QFile::copy(m_path, aside))
            platform::makeFilePrivate(aside, error);
        qCWarning(lcStore).noquote() << "فایل تنظیمات خراب بود و کنار گذاشته شد: "
                                            + parseError.errorString();
    } else {
        const QJsonObject all = doc.object();
        for (auto it = all.begin(); it != all.end(); ++it) {
            if (it.key().startsWith(kPrefix))
                loaded.insert(it.key().mid(kPrefix.size()), it.value());
            else
                foreign.insert(it.key(), it.value());
        }
    }
    m_values = loaded;
    m_foreign = foreign;
    m_loaded = true;
}

void SettingsStore::persist()
{
    // The folder holds the phone number and the sealed token: the user's own.
    QString error;
    if (!platform::makePrivateFolder(QFileInfo(m_path).absolutePath(), error))
        throw Failure{error};
    QJsonObject all = m_foreign;
    for (auto it = m_values.begin(); it != m_values.end(); ++it)
        all.insert(kPrefix + it.key(), it.value());
    // A crash or a full disk never leaves a half-written or empty store.
    if (!platform::writeFileAtomically(m_path, QJsonDocument(all).toJson(QJsonDocument::Indented), error))
        throw Failure{error};
}

void SettingsStore::setValue(const QString& key, const QJsonValue& value)
{
    try {
        ensureLoaded();
    } catch (const Failure&) {
        // Kept for this run, so that a value made once (the fingerprint) stays one value.
        m_unsaved.insert(key, value);
        throw;
    }
    m_values.insert(key, value);
    persist();
}

void SettingsStore::removeValue(const QString& key)
{
    try {
        ensureLoaded();
    } catch (const Failure&) {
        m_unsaved.remove(key);
        throw;
    }
    if (!m_values.contains(key))
        return;
    m_values.remove(key);
    persist();
}

std::optional<QString> SettingsStore::readText(const QString& key)
{
    QJsonValue value;
    try {
        value = lookup(key);
    } catch (const Failure& f) {
        qCWarning(lcStore).noquote() << "خواندن " + key + " نشد: " + f.text;
        return std::nullopt;
    }
    if (!value.isString() || value.toString().isEmpty())
        return std::nullopt;
    return value.toString();
}

bool SettingsStore::writeText(const QString& key, const QString& value)
{
    try {
        setValue(key, value);
        return true;
    } catch (const Failure& f) {
        qCWarning(lcStore).noquote() << "نوشتن " + key + " نشد: " + f.text;
        return false;
    }
}

void SettingsStore::remove(const QString& key)
{
    try {
        removeValue(key);
    } catch (const Failure& f) {
        qCWarning(lcStore).noquote() << "پاک کردن " + key + " نشد: " + f.text;
    }
}

std::optional<QStringList> SettingsStore::readTextList(const QString& key)
{
    QJsonValue value;
    try {
        value = lookup(key);
    } catch (const Failure& f) {
        qCWarning(lcStore).noquote() << "خواندن " + key + " نشد: " + f.text;
        return std::nullopt;
    }
    if (!value.isArray())
        return std::nullopt;
    QStringList list;
    for (const QJsonValue& item : value.toArray()) {
        if (item.isString())
            list.append(item.toString());
    }
    return list;
}

void SettingsStore::writeTextList(const QString& key, const QStringList& values)
{
    try {
        setValue(key, QJsonArray::fromStringList(values));
    } catch (const Failure& f) {
        qCWarning(lcStore).noquote() << "نوشتن " + key + " نشد: " + f.text;
    }
}

QSet<QString> SettingsStore::readDismissedAnnouncements()
{
    try {
        ensureLoaded();
    } catch (const Failure& f) {
        qCWarning(lcStore).noquote() << "خواندن اعلانهای بستهشده نشد: " + f.text;
        return {};
    }
    const auto list = readTextList(kDismissed);
    if (!list)
        return {};
    return QSet<QString>(list->begin(), list->end());
}

void SettingsStore::writeDismissedAnnouncements(const QSet<QString>& ids)
{
    QStringList list(ids.begin(), ids.end());
    list.sort(); // stable file contents
    try {
        setValue(kDismissed, QJsonArray::fromStringList(list));
    } catch (const Failure& f) {
        qCWarning(lcStore).noquote() << "ذخیرهی اعلانهای بستهشده نشد: " + f.text;
    }
}

void SettingsStore::clearSession()
{
    try {
        removeValue(kPhone);
        removeValue(kTokenSealed);
        removeValue(kTokenPlain);
    } catch (const Failure& f) {
        qCWarning(lcStore).noquote() << "خروج از حساب ذخیره نشد: " + f.text;
    }
}

}
