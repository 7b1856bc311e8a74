#pragma once
#include "tunnel/uapi_status.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <chrono>

namespace velmora::platform {

// Where the engine serves the control protocol of a tunnel: a named pipe on Windows, a
// Unix socket on Linux.
QString controlChannelPath(const QString& tunnelName);

// One request and its reply on the control channel. The caller gets an answer within
// `limit`, always (a glitch when the limit passes); the event loop never blocks on the
// channel. Raises only when the exchange cannot be run at all.
QCoro::Task<UapiReply> exchangeOnControlChannel(QString path, QByteArray request, std::chrono::milliseconds limit);

}
