/*
 * Checks the engine files beside the executable against their SHA-256 digests from the build. Each
 * file is hashed on a QtConcurrent worker and awaited, one file at a time. The first file that is
 * unreadable or differs ends the check with TunnelSetupError.
 */
#include "tunnel/engine_files.h"

#include "tunnel/tunnel_setup_error.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QCryptographicHash>
#include <QFile>
#include <QtConcurrent>

namespace velmora {

namespace {

struct FileDigest
{
    bool read = false;
    QString hex;   // lower case
    QString error; // when not read
};

// Read failures come back as values rather than exceptions, so the worker never throws. The hex is
// lower case, while the comparison below ignores case.
FileDigest digestOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {false, {}, file.errorString()};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return {false, {}, file.errorString()};
    return {true, QString::fromLatin1(hash.result().toHex()), {}};
}

}

QString engineDirectory()
{
    return QCoreApplication::applicationDirPath();
}

QCoro::Task<> verifyEngineFiles(QString folder, QList<EngineDigest> digests)
{
    for (const EngineDigest& entry : digests) {
        // An expected digest that is empty skips the file entirely; it is not even opened.
        if (entry.sha256.isEmpty())
            continue;
        const QString path = folder + QLatin1Char('/') + entry.fileName;
        QFuture<FileDigest> hashing = QtConcurrent::run(digestOf, path);
        const FileDigest actual = co_await hashing;
        if (!actual.read)
            throw TunnelSetupError(TunnelSetupFailure::engineTampered,
                                   QStringLiteral("فایل ") + entry.fileName + QStringLiteral(" خوانده نشد: ") + actual.error);
        if (actual.hex.compare(entry.sha256, Qt::CaseInsensitive) != 0)
            throw TunnelSetupError(TunnelSetupFailure::engineTampered,
                                   QStringLiteral("فایل ") + entry.fileName
                                       + QStringLiteral(" با نسخهای که همراه برنامه آمده یکی نیست. برنامه را دوباره از سایت دانلود کن."));
    }
}

QCoro::Task<> verifyEngineFiles()
{
    QCoro::Task<> verifying = verifyEngineFiles(engineDirectory(), expectedEngineDigests());
    co_await std::move(verifying);
}

}
