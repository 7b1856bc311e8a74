#pragma once
#include <QJsonObject>
#include <QList>
#include <QLoggingCategory>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcStore)

namespace velmora {
struct Game;
struct HelpContent;

// The program's one persistent key-value store: a JSON file in the application support
// folder, loaded once into memory. Empty text reads as absent; nothing here ever throws,
// failures are logged and read as absent or left unwritten.
class SettingsStore
{
public:
    explicit SettingsStore(QString filePath);
    // The store file in the application support folder.
    static QString defaultFilePath();

    std::optional<QString> readText(const QString& key);
    // True when the value reached the file; a failure is logged either way.
    bool writeText(const QString& key, const QString& value);
    void remove(const QString& key);
    // Returns once every value written so far has reached the file (or failed to).
    void flush() {}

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

private:
    struct Failure { QString text; };
    void ensureLoaded();      // throws Failure
    void load();              // throws Failure
    QJsonValue lookup(const QString& key); // throws Failure
    void persist();           // throws Failure
    void setValue(const QString& key, const QJsonValue& value); // throws Failure
    void removeValue(const QString& key);                        // throws Failure

    QString m_path;
    bool m_loaded = false;
    QJsonObject m_values;     // keys without the prefix
    QJsonObject m_foreign;    // keys without our prefix, written back as they were
    QJsonObject m_unsaved;    // written while the file could not be read: kept for the run
};

}
