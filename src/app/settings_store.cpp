/*
 * Keeps the program's settings in memory and mirrors them to one JSON file. The file is read once,
 * on the first access, through ensureLoaded. Keys without the prefix are set aside in m_foreign so
 * they can be written back unchanged. Each change marks its key on the StoreFileWriter, which
 * pulls a snapshot of both maps through the callback given in the constructor. Private methods
 * signal trouble by throwing Failure. The public readers and writers catch it, log it and answer
 * absent or false, and m_unsaved carries writes made while the file could not be read.
 */
#include "app/settings_store.h"

#include "app/store_file_writer.h"
#include "platform/app_data_dir.h"
#include "platform/atomic_file.h"
#include "platform/data_files.h"
#include "platform/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <utility>

Q_LOGGING_CATEGORY(lcStore, "velmora.store")

namespace velmora {

namespace {
// Every key is stored behind this prefix, so the file can hold other values beside ours.
const QString kPrefix = QStringLiteral("velmora.");

// A file this large holds more than our keys can: it is read as a damaged one.
constexpr qint64 kMaxFileBytes = 4 * SettingsStore::kMaxValueBytes;

// The size that counts against the limit: the text of a value, or of all its items.
qsizetype valueSize(const QJsonValue& value)
{
    // Worked example: a string of 10 characters counts 10, and ["ab", 5] counts 2 + 8 = 10,
    // because each non-string item counts a flat 8. Any other type of value counts 0.
    if (value.isString())
        return value.toString().size();
    qsizetype size = 0;
    if (value.isArray()) {
        for (const QJsonValue& item : value.toArray())
            size += item.isString() ? item.toString().size() : 8;
    }
    return size;
}

QString tooLargeText(qsizetype size)
{
    return QStringLiteral("مقدار ") + QString::number(size) + QStringLiteral(" نویسه است، بیش از حد ")
           + QString::number(SettingsStore::kMaxValueBytes);
}
}

// The writer captures this and reads m_values and m_foreign on each write, so the maps must
// outlive it. The second callback only logs, once for each key whose write failed.
SettingsStore::SettingsStore(QString filePath)
    : m_path(std::move(filePath))
    , m_writer(std::make_unique<StoreFileWriter>(
          m_path, kPrefix, [this] { return StoreFileWriter::Contents{m_values, m_foreign}; },
          [](const QStringList& keys, const QString& error) {
              for (const QString& key : keys)
                  qCWarning(lcStore).noquote() << "نوشتن " + key + " نشد: " + error;
          }))
{
}

SettingsStore::~SettingsStore() = default; // the writer flushes first

void SettingsStore::flush()
{
    m_writer->flush();
}

int SettingsStore::fileWrites() const
{
    return m_writer->writes();
}

bool SettingsStore::takeReadProblem()
{
    // std::exchange returns the old flag and clears it, so one read problem is reported to one
    // caller.
    return std::exchange(m_readProblem, false);
}

QString SettingsStore::defaultFilePath()
{
    const QString folder = platform::applicationSupportFolder();
    // An empty result leaves the store without a path: setValue then keeps values in memory and
    // reports a failure.
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/settings.json");
}

void SettingsStore::ensureLoaded()
{
    // m_loaded stays false after a throwing load, so every later access tries the file again.
    if (m_loaded)
        return;
    load();
    if (m_unsaved.isEmpty())
        return;
    // What this run wrote while the file could not be read wins over the file.
    for (auto it = m_unsaved.begin(); it != m_unsaved.end(); ++it) {
        m_values.insert(it.key(), it.value());
        // Each merged key is marked changed so the writer puts it into the file that has now been
        // read.
        m_writer->changed(it.key());
    }
    m_unsaved = {};
}

QJsonValue SettingsStore::lookup(const QString& key)
{
    try {
        ensureLoaded();
    } catch (const Failure&) {
        // While the file is unreadable, only keys written in this run can be answered; any other
        // key rethrows.
        if (m_unsaved.contains(key))
            return m_unsaved.value(key);
        throw;
    }
    return m_values.value(key);
}

void SettingsStore::load()
{
    // A missing file is a normal first start: the store begins empty and counts as loaded.
    const platform::DataFileRead read = platform::readDataFile(m_path, kMaxFileBytes);
    if (read.outcome == platform::DataFileRead::Outcome::missing) {
        m_values = {};
        m_foreign = {};
        m_loaded = true;
        return;
    }
    if (read.outcome == platform::DataFileRead::Outcome::failed) {
        m_readProblem = true;
        // An unreadable file throws without setting m_loaded, so the next access retries it.
        throw Failure{read.error};
    }
    QJsonParseError parseError{};
    QJsonDocument doc;
    // An oversized file is not parsed. With doc left null it takes the damaged-file branch below.
    if (read.outcome == platform::DataFileRead::Outcome::tooLarge)
        parseError.error = QJsonParseError::DocumentTooLarge;
    else
        doc = QJsonDocument::fromJson(read.bytes, &parseError);
    QJsonObject loaded;
    QJsonObject foreign;
    if (!doc.isObject()) {
        // A damaged file would otherwise block every later write; keep it aside for support.
        const QString aside = m_path + QStringLiteral(".damaged");
        // The damaged copy is read with four times the normal bound, so an oversized file can
        // still be set aside. If this read fails, nothing is copied.
        const platform::DataFileRead damaged = platform::readDataFile(m_path, 4 * kMaxFileBytes);
        QString error;
        if (damaged.ok() && !platform::writeFileAtomically(aside, damaged.bytes, error))
            qCWarning(lcStore).noquote() << "فایل تنظیمات کنار گذاشته نشد: " + error;
        m_readProblem = true;
        qCWarning(lcStore).noquote() << "فایل تنظیمات خراب بود و کنار گذاشته شد: "
                                            + parseError.errorString();
    } else {
        const QJsonObject all = doc.object();
        for (auto it = all.begin(); it != all.end(); ++it) {
            if (!it.key().startsWith(kPrefix)) {
                foreign.insert(it.key(), it.value());
                continue;
            }
            const QString key = it.key().mid(kPrefix.size());
            const qsizetype size = valueSize(it.value());
            if (size > kMaxValueBytes) {
                // Loaded at every start and written with every change: not kept.
                qCWarning(lcStore).noquote() << "خواندن " + key + " نشد: " + tooLargeText(size);
                continue;
            }
            loaded.insert(key, it.value());
        }
    }
    // After a damaged file this installs an empty store and marks it loaded. The next write then
    // replaces the file with the store's own keys.
    m_values = loaded;
    m_foreign = foreign;
    m_loaded = true;
}

void SettingsStore::setValue(const QString& key, const QJsonValue& value)
{
    // The size is checked before loading, so an oversized value is refused even when the file
    // cannot be read.
    if (const qsizetype size = valueSize(value); size > kMaxValueBytes)
        throw Failure{tooLargeText(size)};
    try {
        ensureLoaded();
    } catch (const Failure&) {
        // Kept for this run, so that a value made once (the fingerprint) stays one value.
        m_unsaved.insert(key, value);
        throw;
    }
    m_values.insert(key, value);
    // The value stays in m_values even without a path, so reads in this run still see it.
    if (m_path.isEmpty())
        throw Failure{QStringLiteral("no application support folder")}; // kept in memory only
    m_writer->changed(key);
}

void SettingsStore::removeValue(const QString& key)
{
    try {
        ensureLoaded();
    } catch (const Failure&) {
        // Dropping the key from m_unsaved keeps a pending write from coming back when the file
        // later loads.
        m_unsaved.remove(key);
        throw;
    }
    // Removing an absent key is a no-op and schedules no file write.
    if (!m_values.contains(key))
        return;
    m_values.remove(key);
    m_writer->changed(key);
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
    // An empty string, or a value that is not text, reads as absent.
    if (!value.isString() || value.toString().isEmpty())
        return std::nullopt;
    return value.toString();
}

bool SettingsStore::writeText(const QString& key, const QString& value)
{
    try {
        // Refused before it is copied into a JSON value: that copy alone is the value twice over.
        if (value.size() > kMaxValueBytes)
            throw Failure{tooLargeText(value.size())};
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
    // Items that are not strings are dropped, so [1, "a"] reads as ["a"].
    for (const QJsonValue& item : value.toArray()) {
        if (item.isString())
            list.append(item.toString());
    }
    return list;
}

void SettingsStore::writeTextList(const QString& key, const QStringList& values)
{
    try {
        // No separate size check is needed here: setValue measures the array item by item.
        setValue(key, QJsonArray::fromStringList(values));
    } catch (const Failure& f) {
        qCWarning(lcStore).noquote() << "نوشتن " + key + " نشد: " + f.text;
    }
}

QSet<QString> SettingsStore::readDismissedAnnouncements()
{
    try {
        // Loading first lets a file failure log its own message. readTextList would otherwise log
        // it under the key name.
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
        // All three removals share one try block, so a Failure from one skips the removals after
        // it.
        removeValue(kPhone);
        removeValue(kTokenSealed);
        removeValue(kTokenPlain);
    } catch (const Failure& f) {
        qCWarning(lcStore).noquote() << "خروج از حساب ذخیره نشد: " + f.text;
    }
}

}
