#pragma once
#include <QJsonObject>
#include <QList>
#include <QLoggingCategory>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcStore)

namespace velmora {
class StoreFileWriter;
struct Game;
struct HelpContent;

// The program's one persistent key-value store: a JSON file in the application support
// folder, loaded once into memory. Empty text reads as absent; nothing here ever throws,
// failures are logged and read as absent or left unwritten. Values are taken into memory
// at once; the file follows off the user-interface thread, one write per burst.
class SettingsStore
{
public:
    explicit SettingsStore(QString filePath);
    ~SettingsStore(); // waits for the writes in flight
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;
    // The store file in the application support folder.
    static QString defaultFilePath();

    std::optional<QString> readText(const QString& key);
    // True when the store took the value; false when it refused it (too large) or the
    // store cannot be read (the value is then kept for this run only). A failure of the
    // file write that follows is logged.
    bool writeText(const QString& key, const QString& value);
    void remove(const QString& key);
    // Returns once every value written so far has reached the file (or failed to).
    void flush();
    // How many times the file has been written in this run.
    int fileWrites() const;
    // True once, after the stored settings could not be read (damaged or unreadable).
    bool takeReadProblem();

    // A value longer than this (text units) is refused, and not loaded from the file: the
    // whole store is read at every start.
    static constexpr qsizetype kMaxValueBytes = 4 * 1024 * 1024;

    std::optional<QStringList> readTextList(const QString& key);
    void writeTextList(const QString& key, const QStringList& values);

    // The catalogue caches (settings_store_caches.cpp). Reads fall back to an empty list
    // and to the built-in help content; an empty help content removes its cache.
    QList<Game> readGamesCache();
    void writeGamesCache(const QList<Game>& games);
    HelpContent readTextsCache();
    void writeTextsCache(const HelpContent& content);

    QSet<QString> readDismissedAnnouncements();
    void writeDismissedAnnouncements(const QSet<QString>& ids);

    // Removes the session keys, in the order later starts rely on.
    void clearSession();

    QString filePath() const { return m_path; }

    // Keys; every other component names them through these.
    static inline const QString kPhone = QStringLiteral("session.phone");
    static inline const QString kTokenSealed = QStringLiteral("session.token.sealed");
    static inline const QString kTokenPlain = QStringLiteral("session.token");
    static inline const QString kGameId = QStringLiteral("session.gameId");
    static inline const QString kExitNode = QStringLiteral("session.exitNode");
    static inline const QString kViaNode = QStringLiteral("session.viaNode");
    static inline const QString kFingerprint = QStringLiteral("device.fingerprint");
    static inline const QString kGamesCache = QStringLiteral("games.cache");
    static inline const QString kTextsCache = QStringLiteral("texts.cache");
    static inline const QString kDismissed = QStringLiteral("announcements.dismissed");
    // "off" when a dead connection is not to be built again; absent means on.
    static inline const QString kAutoReconnect = QStringLiteral("connection.autoReconnect");

private:
    struct Failure { QString text; };
    void ensureLoaded();      // throws Failure
    void load();              // throws Failure
    QJsonValue lookup(const QString& key); // throws Failure
    void setValue(const QString& key, const QJsonValue& value); // throws Failure
    void removeValue(const QString& key);                        // throws Failure

    QString m_path;
    bool m_loaded = false;
    QJsonObject m_values;     // keys without the prefix
    QJsonObject m_foreign;    // keys without our prefix, written back as they were
    QJsonObject m_unsaved;    // written while the file could not be read: kept for the run
    bool m_readProblem = false;
    std::unique_ptr<StoreFileWriter> m_writer; // last: flushed before the maps go
};

}
