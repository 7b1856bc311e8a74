#pragma once
#include <QString>

namespace velmora::platform {

// Where the engine serves the control protocol of a tunnel, as a QLocalSocket server name:
// a named pipe on Windows, a Unix socket on Linux.
QString controlChannelPath(const QString& tunnelName);

}
