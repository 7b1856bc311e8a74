#pragma once
#include "tunnel/uapi_reply_reader.h"
#include "tunnel/uapi_status.h"

#include <QCoroTask>
#include <QLocalSocket>
#include <QObject>
#include <QTimer>
#include <chrono>

namespace velmora {

// One request and its reply on the engine's control channel (a named pipe on Windows, a
// Unix socket on Linux), on the event loop. Ends within the time limit, always: a channel
// that is missing or busy, a short write, a read that ends early or the limit passing are
// glitches; any other connection error and an endless reply are dead.
class UapiExchange : public QObject
{
    Q_OBJECT
public:
    static QCoro::Task<UapiReply> run(QString channelPath, QByteArray request, std::chrono::milliseconds limit);

private:
    UapiExchange(QString channelPath, QByteArray request, std::chrono::milliseconds limit);
    void start();
    void onConnected();
    void onReadable();
    void onError(QLocalSocket::LocalSocketError error);
    void finish(UapiReply result);

Q_SIGNALS:
    void finished();

private:
    QString m_path;
    QByteArray m_request;
    QLocalSocket m_socket;
    QTimer m_limit;
    UapiReplyReader m_reader;
    bool m_connected = false;
    bool m_done = false;
    UapiReply m_result;
};

}
