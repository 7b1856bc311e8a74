#pragma once
#include <QTcpServer>

class QTcpSocket;

namespace velmora::devserver {

// The listening socket of the HTTP front end. It looks at each request's head before the
// HTTP parser buffers the body. A body that announces more than the path allows is read and
// thrown away as it arrives, then answered 413 and the connection closed, so the client gets
// a proper answer and an oversized upload never fills the server's memory. Absurd lengths
// (over 64 MiB), a chunked body (411) and a head that never ends (431) are answered at once.
class GuardedTcpServer : public QTcpServer {
    Q_OBJECT
public:
    using QTcpServer::QTcpServer;

    // Called after an answer was written: the next bytes on the socket begin a new request.
    static void expectNextRequest(QTcpSocket* socket);
    // True once the guard has answered and is closing the socket.
    static bool isRefused(const QTcpSocket* socket);

protected:
    void incomingConnection(qintptr handle) override;

private:
    void inspect(QTcpSocket* socket);
    void drain(QTcpSocket* socket);
    static void answer(QTcpSocket* socket, const QString& method, const QString& path, int status,
                       const QString& code, const QString& message);
    void refuse(QTcpSocket* socket, const QString& method, const QString& path, int status,
                const QString& code, const QString& message);
};

}
