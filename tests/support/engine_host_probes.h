#pragma once
// What the e2e tests look at around the engine's host process and the name server's port.
#include "platform/linux/linux_service_control.h"

#include <QFile>
#include <QHostAddress>
#include <QUdpSocket>

namespace velmora::test {

// The pid the engine's host wrote into the run folder; 0 when there is none.
inline qint64 hostPid(const QString& runFolder)
{
    QFile file(platform::LinuxServiceControl(runFolder).pidFilePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
}

// Whether the local name server's port on loopback is free again.
inline bool port53Free()
{
    QUdpSocket probe;
    return probe.bind(QHostAddress(QStringLiteral("127.0.0.1")), 53);
}

}
