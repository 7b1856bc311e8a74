/*
 * Replaces a file's contents in one step. The bytes go to a temporary file in the same folder, are
 * flushed to disk, and only then renamed over the target, so the target is replaced only once the
 * full contents are on disk. holdPlainFolder keeps the parent folders held from before the
 * temporary is made until the rename is done. Any failure deletes the temporary and leaves the
 * target as it was.
 */
#include "platform/atomic_file.h"

#include "platform/windows/plain_data_path.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include <windows.h>

#include <string>

namespace velmora::platform {

namespace {

// Must run right after the failing call, before another call can change GetLastError.
QString lastError(const char* what)
{
    return QString::fromLatin1(what) + QStringLiteral(" (") + QString::number(GetLastError()) + QLatin1Char(')');
}

}

bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString& error)
{
    // The folders stay held until the rename is done, so none can be swapped for a link.
    win32::HeldFolders held;
    if (!holdPlainFolder(QFileInfo(path).absolutePath(), false, held, error) || !refuseReparsePoint(path, error))
        return false;
    const std::wstring target = QDir::toNativeSeparators(path).toStdWString();
    // The temporary is named after the target plus a dot and a random 128-bit id, so it lands on
    // the target's volume for the rename, and CREATE_NEW refuses to reuse an existing name.
    const std::wstring temporary =
        QDir::toNativeSeparators(path + QStringLiteral(".") + QUuid::createUuid().toString(QUuid::Id128)).toStdWString();
    // A new file takes the rights of its folder: the per-user folder is the user's own.
    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = lastError("cannot create a temporary file");
        return false;
    }
    bool ok = true;
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (ok && left > 0) {
        DWORD written = 0;
        // Each WriteFile gets at most 1 MiB (1 << 20 bytes), as its length is a DWORD; for
        // example, 2.5 MiB goes out as 1 MiB, 1 MiB and 0.5 MiB.
        const DWORD chunk = DWORD(qMin<qsizetype>(left, 1 << 20));
        // A short write counts as a failure too.
        ok = WriteFile(file, data, chunk, &written, nullptr) && written == chunk;
        if (!ok)
            error = lastError("write failed");
        data += written;
        left -= written;
    }
    if (ok && !(ok = FlushFileBuffers(file) != 0))
        error = lastError("flush failed");
    // The handle was opened without sharing, so it is closed before the rename and before any
    // delete.
    CloseHandle(file);
    if (ok && !(ok = MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0))
        error = lastError("rename failed");
    // On any failure the temporary is removed and the target is left untouched.
    if (!ok)
        DeleteFileW(temporary.c_str());
    return ok;
}

}
