#include "platform/control_channel.h"

#include "platform/linux/run_folder.h"

namespace velmora::platform {

QString controlChannelPath(const QString& tunnelName)
{
    return runFolder() + QStringLiteral("/amneziawg/") + tunnelName + QStringLiteral(".sock");
}

}
