#pragma once
#include <QByteArray>
#include <QString>

namespace velmora::platform {

// Every file the client keeps under its data folder is reached through these and
// writeFileAtomically: no link (reparse point on Windows) is followed at any step below the
// data folder, modes are set on the open handle, and while the client is privileged a
// folder or file another user owns or may write is refused. The error texts are Persian
// and meant for the log.

struct DataFileRead
{
    enum class Outcome { read, missing, tooLarge, failed };
    Outcome outcome = Outcome::missing;
    QByteArray bytes;
    QString error;

    bool ok() const { return outcome == Outcome::read; }
};

// The whole file, at most `maxBytes` of it (larger: tooLarge, nothing read). A missing file
// or folder is `missing`; a link, another user's file or a read error is `failed`.
DataFileRead readDataFile(const QString& path, qint64 maxBytes);

// Adds the bytes at the end of the file (made private when new; its folders are created),
// emptying it first when it has grown past `resetAbove` bytes (negative: never). Every byte
// written is checked. False with the error's text.
bool appendToDataFile(const QString& path, const QByteArray& bytes, qint64 resetAbove, QString& error);

// Removes the file (a link there is removed, never what it points to); a missing file is
// no failure. False with the error's text.
bool removeDataFile(const QString& path, QString& error);

}
