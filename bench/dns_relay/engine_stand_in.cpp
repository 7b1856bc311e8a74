/*
 * Serves the engine's control protocol on a local socket in a temporary directory. Each request is
 * read once it holds a blank line. A request starting with "get=1" is answered with the fixed peer
 * entry, any other with a bare errno=0, and the connection is then closed.
 */
#include "engine_stand_in.h"

#include <QLocalSocket>

EngineStandIn::EngineStandIn(QByteArray peerKeyHex, QByteArray allowedEntry)
    : m_getReply("public_key=" + peerKeyHex + "\nallowed_ip=" + allowedEntry + "\nerrno=0\n\n")
{
    m_server.listen(path());
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
                // peek waits for the terminating blank line without consuming anything, looking at
                // up to 1 MiB.
                if (!socket->peek(1 << 20).contains("\n\n"))
                    return;
                const QByteArray request = socket->readAll();
                ++m_requests;
                socket->write(request.startsWith("get=1") ? m_getReply : QByteArray("errno=0\n\n"));
                socket->disconnectFromServer();
            });
            // Each socket deletes itself after the server side disconnects it.
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}
