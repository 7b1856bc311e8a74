/*
 * Lets one client run per application folder, using a lock file plus a local socket. claim takes
 * the lock without waiting. The holder then listens on a socket whose name comes from the folder.
 * A later start that finds the lock taken connects to that socket and returns false. Each incoming
 * connection makes the holder emit activationRequested.
 */
#include "app/single_instance.h"

#include "app/log_line.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QLoggingCategory>
#include <QThread>
#include <algorithm>

Q_LOGGING_CATEGORY(lcInstance, "velmora.app.instance")

namespace velmora {

namespace {
const QString kLockName = QStringLiteral("velmora.lock");
}

SingleInstance::SingleInstance(QString folder, QObject* parent)
    : QObject(parent)
    , m_folder(std::move(folder))
{
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        // All pending connections are drained, and each one emits activationRequested once. A
        // socket deletes itself after it disconnects.
        while (QLocalSocket* socket = m_server.nextPendingConnection()) {
            // A connection is the whole request; nothing it sends is read.
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            socket->disconnectFromServer();
            Q_EMIT activationRequested();
        }
    });
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::serverName(const QString& folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    // The canonical path is empty when the folder does not exist. The cleaned path then stands in,
    // so the same folder reached through different spellings maps to one name.
    const QByteArray key = (canonical.isEmpty() ? QDir::cleanPath(folder) : canonical).toUtf8();
    // The name is the first 24 hex characters of the SHA-256 of the path.
    return QStringLiteral("velmora-") + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24));
}

bool SingleInstance::claim(std::chrono::milliseconds limit)
{
    if (m_folder.isEmpty() || !QDir().mkpath(m_folder)) {
        logLine(lcInstance(), QStringLiteral("پوشه‌ی برنامه در دسترس نیست؛ بی قفلِ یک‌نسخه‌ای ادامه می‌دهیم"));
        // With no usable folder the client runs without the single-instance check rather than
        // refusing to start.
        return true;
    }
    m_lock = std::make_unique<QLockFile>(QDir(m_folder).filePath(kLockName));
    // Only a dead holder makes a lock stale, never its age: a client runs for days.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        // Only LockFailedError means another process holds the lock. Any other lock error lets
        // this one run unlocked.
        if (m_lock->error() == QLockFile::LockFailedError) {
            askRunningOne(limit);
            return false;
        }
        logLine(lcInstance(), QStringLiteral("قفلِ یک‌نسخه‌ای گذاشته نشد؛ بی آن ادامه می‌دهیم"));
        return true;
    }
    // The lock is ours, so a socket of the same name is what a dead client left.
    const QString name = serverName(m_folder);
    QLocalServer::removeServer(name);
    // UserAccessOption limits the socket to the user who started this client.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server.listen(name))
        logLine(lcInstance(), QStringLiteral("گوش دادن برای شروع‌های بعدی نشد: ") + m_server.errorString());
    return true;
}

void SingleInstance::askRunningOne(std::chrono::milliseconds limit) const
{
    // The running client may hold the lock a moment before it listens.
    const QDeadlineTimer deadline(limit);
    const QString name = serverName(m_folder);
    while (true) {
        QLocalSocket socket;
        socket.connectToServer(name);
        // The wait is clamped at 0 once the deadline has passed, so the last attempt does not
        // block.
        if (socket.waitForConnected(int(std::max<qint64>(deadline.remainingTime(), 0)))) {
            socket.write("show\n");
            // The write gets at least 100 ms, even when the deadline is nearly used up.
            socket.waitForBytesWritten(int(std::max<qint64>(deadline.remainingTime(), 100)));
            socket.disconnectFromServer();
            return;
        }
        if (deadline.hasExpired()) {
            logLine(lcInstance(), QStringLiteral("نسخه‌ی در حالِ اجرا جواب نداد: ") + socket.errorString());
            return;
        }
        // A short pause between attempts, while the holder may not be listening yet.
        QThread::msleep(50);
    }
}

}
