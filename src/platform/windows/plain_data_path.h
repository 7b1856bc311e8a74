#pragma once
#include "platform/windows/win32_plain_path.h"

#include <QString>

namespace velmora::platform {

// Holds every folder from the data folder down to `folder` (a folder outside it: itself),
// refusing reparse points; with `file`, also refuses a reparse point at that name.
// False with a Persian error text.
bool holdPlainFolder(const QString& folder, bool create, win32::HeldFolders& held, QString& error);
bool refuseReparsePoint(const QString& file, QString& error);

}
