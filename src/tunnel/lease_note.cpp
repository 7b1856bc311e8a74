/*
 * Keeps the lease note, a file of lease ids, one per line. A process-wide mutex lets keep and
 * forget each read, change and rewrite the note without losing another call's change. Reading
 * keeps only plain, distinct ids, at most 64, and writing an empty list removes the file instead.
 * Read and write failures are logged; the caller gets an empty list or no change.
 */
#include "tunnel/lease_note.h"

#include "app/log_line.h"
#include "platform/atomic_file.h"
#include "platform/data_files.h"
#include "platform/private_files.h"
#include "tunnel/tunnel_config.h"
#include "tunnel/tunnel_config_writer.h"
#include "tunnel/tunnel_logging.h"

#include <QMutex>

namespace velmora {

namespace {

// A handful of ids at most; far more is not a note of ours.
constexpr qint64 kMaxNoteBytes = 16 * 1024;
// Ids past the 64th are dropped on read, so a later write keeps only the first 64.
constexpr int kMaxIds = 64;

// Keep and forget read, change and write the note: one at a time.
QMutex& noteLock()
{
    static QMutex lock;
    return lock;
}

// Accepts 1 to 128 characters, each visible ASCII with no space, so an id can never hold a line
// break.
bool plainId(const QString& id)
{
    return !id.isEmpty() && id.size() <= 128
        && std::all_of(id.begin(), id.end(), [](QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7f; });
}

QStringList readIds()
{
    const platform::DataFileRead note = platform::readDataFile(LeaseNote::path(), kMaxNoteBytes);
    if (note.outcome == platform::DataFileRead::Outcome::failed)
        logLine(lcTunnel(), QStringLiteral("یادداشت اجاره خوانده نشد: ") + note.error);
    QStringList ids;
    // Any read that is not ok, whether logged or not, yields an empty list.
    if (!note.ok())
        return ids;
    // Lines are trimmed first, so CR-LF endings and stray spaces still match; e.g. "a1\r\n a1\n"
    // yields the single id a1.
    for (const QString& line : QString::fromUtf8(note.bytes).split(QLatin1Char('\n'))) {
        const QString id = line.trimmed();
        if (plainId(id) && !ids.contains(id) && ids.size() < kMaxIds)
            ids << id;
    }
    return ids;
}

void writeIds(const QStringList& ids)
{
    QString error;
    // The last forget therefore leaves no file behind.
    if (ids.isEmpty()) {
        if (!platform::removeDataFile(LeaseNote::path(), error))
            logLine(lcTunnel(), QStringLiteral("یادداشت اجاره پاک نشد: ") + error);
        return;
    }
    // The folder is made private before the write; every line, the last included, ends in a line
    // feed.
    if (!platform::makePrivateFolder(TunnelConfigWriter::folder(), error)
        || !platform::writeFileAtomically(LeaseNote::path(), (ids.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8(),
                                          error)) {
        logLine(lcTunnel(), QStringLiteral("شناسهی اجاره کنار تونل نوشته نشد: ") + error);
    }
}

}

QString LeaseNote::path()
{
    return TunnelConfigWriter::folder() + QLatin1Char('/') + TunnelConfig::kTunnelName + QStringLiteral(".lease");
}

void LeaseNote::keep(const QString& leaseId)
{
    // Checked before taking the lock, so an unusable id never touches the file.
    if (!plainId(leaseId)) {
        logLine(lcTunnel(), QStringLiteral("شناسهی اجاره کنار تونل نوشته نشد: شناسه پذیرفتنی نیست"));
        return;
    }
    QMutexLocker locked(&noteLock());
    QStringList ids = readIds();
    // A duplicate changes nothing, so the file is not rewritten.
    if (ids.contains(leaseId))
        return;
    ids << leaseId;
    writeIds(ids);
}

std::optional<QString> LeaseNote::read()
{
    const QStringList ids = readAll();
    if (ids.isEmpty())
        return std::nullopt;
    return ids.first();
}

QStringList LeaseNote::readAll()
{
    QMutexLocker locked(&noteLock());
    return readIds();
}

void LeaseNote::forget(const QString& leaseId)
{
    QMutexLocker locked(&noteLock());
    QStringList ids = readIds();
    // removeAll returns 0 when the id is not on the note; the file is then left untouched.
    if (!ids.removeAll(leaseId))
        return;
    writeIds(ids);
}

}
