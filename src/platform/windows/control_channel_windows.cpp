#include "platform/control_channel.h"

namespace velmora::platform {

QString controlChannelPath(const QString& tunnelName)
{
    return QStringLiteral("\\\\.\\pipe\\ProtectedPrefix\\Administrators\\AmneziaWG\\") + tunnelName;
}

}
