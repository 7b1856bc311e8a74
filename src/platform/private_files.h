#pragma once
#include <QString>

namespace velmora::platform {

enum class PathKind { file, folder };

// Limits an existing file or folder to administrators and the system account (Windows)
// or to its owner (elsewhere: 0600 for a file, 0700 for a folder). A folder passes the
// limit on to what is later created inside it. False with the error's text on failure.
bool restrictToAdministrators(const QString& path, PathKind kind, QString& error);

// Creates the folder with its missing parents and keeps it to the user: 0700 on Linux
// (the folder itself, also when it existed); on Windows the folders of the per-user
// profile already are the user's own by inheritance. False with the error's text.
bool makePrivateFolder(const QString& path, QString& error);

// Keeps a file the program made to the user: 0600 on Linux; on Windows the file keeps the
// rights it inherits from the per-user folder. False with the error's text.
bool makeFilePrivate(const QString& path, QString& error);

}
