#pragma once
#include <QString>

namespace velmora::platform {

enum class PathKind { file, folder };

// Limits an existing file or folder to administrators and the system account (Windows)
// or to its owner (elsewhere: 0600 for a file, 0700 for a folder). A folder passes the
// limit on to what is later created inside it. False with the error's text on failure.
bool restrictToAdministrators(const QString& path, PathKind kind, QString& error);

}
