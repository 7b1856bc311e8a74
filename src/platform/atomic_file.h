#pragma once
#include <QByteArray>
#include <QString>

namespace velmora::platform {

// Replaces the file at `path` with `bytes` so that it holds either its old content or the
// whole new one, never a part: the bytes go to a temporary file in the same folder, every
// write is checked, the file is synced to disk and only then renamed over the old one. On
// any failure the old file stays as it was, the temporary file is removed and the error's
// text is given back. New files are private to the user (0600 on Linux; on Windows they
// take the rights of the per-user folder). The folder must exist.
bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString& error);

}
