#pragma once
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

template <typename T>
class QFutureWatcher;

namespace velmora {

// Writes the settings file off the user-interface thread. A change asks for a write; the
// changes that arrive before it starts, or while one runs, are written together once, so a
// burst of changes costs one write. The file is replaced atomically and kept private.
class StoreFileWriter
{
public:
    struct Contents
    {
        QJsonObject values;  // ours, without the prefix
        QJsonObject foreign; // keys of others, as they were
    };
    using Take = std::function<Contents()>;
    using Failed = std::function<void(const QStringList& keys, const QString& error)>;

    // `take` gives the store's current contents (called on this thread when a write
    // starts); `failed` hears of a write that did not reach the disk.
    StoreFileWriter(QString path, QString prefix, Take take, Failed failed);
    ~StoreFileWriter(); // flushes
    StoreFileWriter(const StoreFileWriter&) = delete;
    StoreFileWriter& operator=(const StoreFileWriter&) = delete;

    void changed(const QString& key);
    // Returns once every change so far has been written (or has failed to be).
    void flush();
    // How many times the file has been written (or tried) in this run.
    int writes() const { return m_writes; }

    // The file's text: ours behind the prefix, the others as they were.
    static QByteArray compose(const Contents& contents, const QString& prefix);
    // The folder made private, the file replaced; the error's text, empty on success.
    static QString writeNow(const QString& path, const QByteArray& bytes);

private:
    void start();
    void finish();

    QString m_path;
    QString m_prefix;
    Take m_take;
    Failed m_failed;
    QStringList m_pendingKeys;
    QStringList m_writingKeys;
    bool m_scheduled = false;
    int m_writes = 0;
    std::unique_ptr<QObject> m_context; // receives the queued start and the watcher's signal
    QFutureWatcher<QString>* m_watcher = nullptr; // the write in flight, a child of m_context
};

}
