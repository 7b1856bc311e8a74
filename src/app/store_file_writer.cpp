#include "app/store_file_writer.h"

#include "platform/atomic_file.h"
#include "platform/private_files.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QJsonDocument>
#include <QtConcurrent/QtConcurrentRun>
#include <utility>

namespace velmora {

StoreFileWriter::StoreFileWriter(QString path, QString prefix, Take take, Failed failed)
    : m_path(std::move(path))
    , m_prefix(std::move(prefix))
    , m_take(std::move(take))
    , m_failed(std::move(failed))
    , m_context(std::make_unique<QObject>())
{
}

StoreFileWriter::~StoreFileWriter()
{
    flush();
}

QByteArray StoreFileWriter::compose(const Contents& contents, const QString& prefix)
{
    QJsonObject all = contents.foreign;
    for (auto it = contents.values.begin(); it != contents.values.end(); ++it)
        all.insert(prefix + it.key(), it.value());
    return QJsonDocument(all).toJson(QJsonDocument::Indented);
}

QString StoreFileWriter::writeNow(const QString& path, const QByteArray& bytes)
{
    // The folder holds the phone number and the sealed token: the user's own.
    if (path.isEmpty())
        return QStringLiteral("no application support folder");
    QString error;
    if (!platform::makePrivateFolder(QFileInfo(path).absolutePath(), error))
        return error;
    // A crash or a full disk never leaves a half-written or empty store.
    if (!platform::writeFileAtomically(path, bytes, error))
        return error;
    return {};
}

void StoreFileWriter::changed(const QString& key)
{
    if (!m_pendingKeys.contains(key))
        m_pendingKeys.append(key);
    if (m_scheduled || m_watcher)
        return; // the running write's end starts the next one
    m_scheduled = true;
    // Started from the event loop, so that the changes of this turn go in one write.
    QMetaObject::invokeMethod(
        m_context.get(),
        [this] {
            m_scheduled = false;
            start();
        },
        Qt::QueuedConnection);
}

void StoreFileWriter::start()
{
    if (m_watcher || m_pendingKeys.isEmpty())
        return;
    m_writingKeys = std::exchange(m_pendingKeys, {});
    const Contents contents = m_take(); // shared copies: the worker reads, the store detaches
    const QString path = m_path;
    const QString prefix = m_prefix;
    if (!QCoreApplication::instance()) {
        // No event loop (a store that outlives the application): written here and now.
        const QString error = writeNow(path, compose(contents, prefix));
        ++m_writes;
        if (!error.isEmpty() && m_failed)
            m_failed(std::exchange(m_writingKeys, {}), error);
        m_writingKeys.clear();
        return;
    }
    auto* watcher = new QFutureWatcher<QString>(m_context.get());
    m_watcher = watcher;
    QObject::connect(watcher, &QFutureWatcherBase::finished, m_context.get(), [this, watcher] {
        if (watcher == m_watcher) // not one that flush() has already taken
            finish();
    });
    watcher->setFuture(QtConcurrent::run([path, prefix, contents] { return writeNow(path, compose(contents, prefix)); }));
}

void StoreFileWriter::finish()
{
    QFutureWatcher<QString>* watcher = std::exchange(m_watcher, nullptr);
    const QString error = watcher->result();
    watcher->deleteLater();
    ++m_writes;
    const QStringList keys = std::exchange(m_writingKeys, {});
    if (!error.isEmpty() && m_failed)
        m_failed(keys, error);
    start(); // what changed meanwhile, in one write
}

void StoreFileWriter::flush()
{
    for (;;) {
        if (m_watcher) {
            m_watcher->waitForFinished();
            finish();
        } else if (!m_pendingKeys.isEmpty()) {
            start();
        } else {
            return;
        }
    }
}

}
