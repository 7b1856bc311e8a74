/*
 * Reads, appends to and removes files in the program's data folder. Each operation first calls
 * holdPlainFolder, so the folders on the way stay held and no reparse point is followed while it
 * runs. Reads report read, missing, tooLarge or failed through DataFileRead. Append and remove
 * return false with an error text.
 */
#include "platform/data_files.h"

#include "platform/windows/plain_data_path.h"

#include <QFile>
#include <QFileInfo>

namespace velmora::platform {

DataFileRead readDataFile(const QString& path, qint64 maxBytes)
{
    DataFileRead result;
    // A missing file returns the default result at once, before any folder is held.
    if (!QFileInfo::exists(path))
        return result;
    win32::HeldFolders held;
    if (!holdPlainFolder(QFileInfo(path).absolutePath(), false, held, result.error)
        || !refuseReparsePoint(path, result.error)) {
        result.outcome = DataFileRead::Outcome::failed;
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // The file can vanish between the exists check and the open; that case is still reported
        // as missing.
        result.outcome = file.exists() ? DataFileRead::Outcome::failed : DataFileRead::Outcome::missing;
        result.error = file.errorString();
        return result;
    }
    // The size is checked before reading, so an oversized file is never loaded; a size equal to
    // maxBytes is allowed.
    if (file.size() > maxBytes) {
        result.outcome = DataFileRead::Outcome::tooLarge;
        return result;
    }
    result.bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        result.outcome = DataFileRead::Outcome::failed;
        result.error = file.errorString();
        // On a read error, no partial bytes are handed back.
        result.bytes.clear();
        return result;
    }
    result.outcome = DataFileRead::Outcome::read;
    return result;
}

bool appendToDataFile(const QString& path, const QByteArray& bytes, qint64 resetAbove, QString& error)
{
    win32::HeldFolders held;
    // Appending passes create as true, so missing data folders are made first.
    if (!holdPlainFolder(QFileInfo(path).absolutePath(), true, held, error) || !refuseReparsePoint(path, error))
        return false;
    QFile file(path);
    // A negative resetAbove never resets. Otherwise, a file already larger than the limit is
    // truncated: with a limit of 1000 and a 1200-byte file, only the new bytes remain.
    const bool reset = resetAbove >= 0 && file.exists() && file.size() > resetAbove;
    if (!file.open(QIODevice::WriteOnly | (reset ? QIODevice::Truncate : QIODevice::Append))) {
        error = file.errorString();
        return false;
    }
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        error = file.errorString();
        return false;
    }
    return true;
}

bool removeDataFile(const QString& path, QString& error)
{
    win32::HeldFolders held;
    // A path that is already gone counts as removed.
    if (!QFileInfo::exists(path))
        return true;
    if (!holdPlainFolder(QFileInfo(path).absolutePath(), false, held, error))
        return false;
    // Removing a reparse point removes the point itself, never what it leads to.
    QFile file(path);
    // A failed remove still succeeds if the file no longer exists afterwards.
    if (file.remove() || !file.exists())
        return true;
    error = file.errorString();
    return false;
}

}
