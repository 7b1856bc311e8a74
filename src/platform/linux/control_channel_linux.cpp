/*
 * Locates each tunnel's control socket under the run folder and hands requests on it to
 * UapiExchange, whose reply is awaited within the given limit.
 */
#include "platform/control_channel.h"

#include "platform/linux/run_folder.h"
#include "tunnel/uapi_exchange.h"

namespace velmora::platform {

QString controlChannelPath(const QString& tunnelName)
{
    // For a tunnel named wg0 this gives the run folder followed by /amneziawg/wg0.sock.
    return runFolder() + QStringLiteral("/amneziawg/") + tunnelName + QStringLiteral(".sock");
}

// A Unix socket never blocks the event loop through QLocalSocket.
QCoro::Task<UapiReply> exchangeOnControlChannel(QString path, QByteArray request, std::chrono::milliseconds limit)
{
    co_return co_await UapiExchange::run(std::move(path), std::move(request), limit);
}

}
