#pragma once
#include <QString>

namespace velmora::platform {

// The program to start for a system tool named bare ("powershell", "netsh", "ping", …). On
// Windows the full path under the system folder, so that a program of the same name in the
// working folder or on a user-writable PATH entry is never started elevated; elsewhere the
// name as given. A name that already has a folder in it is kept.
QString systemProgramPath(const QString& name);

}
