/*
 * Forwards each connection accepted on a loopback port to the target port on loopback, copying
 * bytes both ways between a pair of sockets. The listener parents every client socket and each
 * client parents its upstream socket, so deleting the listener alone cuts all relayed traffic. The
 * first start() takes a free port, and later starts ask for that same port again.
 */
#include "support/loopback_relay.h"

namespace velmora::test {

LoopbackRelay::LoopbackRelay(quint16 targetPort, QObject* parent)
    : QObject(parent)
    , m_targetPort(targetPort)
{
}

LoopbackRelay::~LoopbackRelay()
{
    stop();
}

bool LoopbackRelay::start()
{
    if (m_server)
        return true;
    m_server = new QTcpServer(this);
    // m_port is 0 only before the first successful start; after that a restart requests the port
    // chosen earlier.
    if (!m_server->listen(QHostAddress::LocalHost, m_port)) {
        delete m_server;
        m_server = nullptr;
        return false;
    }
    m_port = m_server->serverPort();
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* client = m_server->nextPendingConnection())
            relay(client);
    });
    return true;
}

void LoopbackRelay::stop()
{
    // Deleting the listener closes it and, as its children, every relayed connection.
    delete m_server;
    m_server = nullptr;
}

QString LoopbackRelay::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

void LoopbackRelay::relay(QTcpSocket* client)
{
    // Making the upstream a child of the client deletes it together with the client.
    auto* upstream = new QTcpSocket(client);
    QPointer<QTcpSocket> down(client);
    QPointer<QTcpSocket> up(upstream);
    // Client bytes that arrive before the upstream has connected stay unread in the client socket,
    // and the connected handler sends them.
    connect(client, &QTcpSocket::readyRead, upstream, [down, up] {
        if (up->state() == QAbstractSocket::ConnectedState)
            up->write(down->readAll());
    });
    connect(upstream, &QTcpSocket::connected, client, [down, up] { up->write(down->readAll()); });
    connect(upstream, &QTcpSocket::readyRead, client, [down, up] { down->write(up->readAll()); });
    connect(upstream, &QTcpSocket::disconnected, client, [down] { down->disconnectFromHost(); });
    connect(upstream, &QTcpSocket::errorOccurred, client, [down] { down->disconnectFromHost(); });
    // Deletion is deferred because the socket is still emitting this signal.
    connect(client, &QTcpSocket::disconnected, client, [down, up] {
        if (up)
            up->disconnectFromHost();
        down->deleteLater();
    });
    upstream->connectToHost(QHostAddress::LocalHost, m_targetPort);
}

}
