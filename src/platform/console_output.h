#pragma once
#include <QByteArray>
#include <QString>

namespace velmora::platform {

// Text written by a console program (netsh, ipconfig, whoami, PowerShell), read in the
// code page such programs write in: the console's code page on Windows, the locale's
// encoding elsewhere.
QString decodeConsoleOutput(const QByteArray& bytes);

}
