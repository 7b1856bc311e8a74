/*
 * Runs the world's game servers. `start` binds a UDP echo socket and a UDP reply socket on each
 * given address, plus one TCP echo listener on all IPv4 addresses. `answer` drains a UDP socket
 * and picks the reply: "whoami" gets the sender's address, and otherwise the socket echoes or
 * gives the fixed query reply. `send` passes the reply straight on unless `holdBack` has set a
 * subnet. Then replies to that subnet are dropped or delayed by the held conditions.
 */
#include "world_servers.h"

#include <QNetworkDatagram>
#include <QTcpSocket>
#include <QTimer>

namespace velmora::devserver {

namespace {
QByteArray seenAs(const QHostAddress& address)
{
    return "you are " + address.toString().toLatin1();
}
}

WorldServers::WorldServers(QObject* parent) : QObject(parent) {}

bool WorldServers::start(const QStringList& addresses, quint16 echoPort, quint16 replyPort, QString* error)
{
    // One socket per address: a socket on every address would answer from the route's.
    for (const QString& address : addresses)
        for (const bool echo : {true, false}) {
            // Sockets are children of this object, so they live as long as the servers. On a bind
            // failure, sockets already bound stay open.
            auto* socket = new QUdpSocket(this);
            if (!socket->bind(QHostAddress(address), echo ? echoPort : replyPort)) {
                *error = QStringLiteral("cannot bind UDP %1:%2").arg(address).arg(echo ? echoPort : replyPort);
                return false;
            }
            connect(socket, &QUdpSocket::readyRead, this, [this, socket, echo] { answer(socket, echo); });
        }
    if (!m_tcp.listen(QHostAddress::AnyIPv4, echoPort)) {
        *error = QStringLiteral("cannot listen on TCP port %1").arg(echoPort);
        return false;
    }
    connect(&m_tcp, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_tcp.nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                const QByteArray data = socket->readAll();
                // Only the start of each chunk read is checked for "whoami"; any other data is
                // echoed back unchanged.
                socket->write(data.startsWith(kWhoAmI) ? seenAs(socket->peerAddress()) + '\n' : data);
            });
        }
    });
    return true;
}

void WorldServers::holdBack(QPair<QHostAddress, int> subnet, NodeConditions conditions)
{
    m_heldSubnet = subnet;
    m_held = conditions;
}

void WorldServers::answer(QUdpSocket* socket, bool echo)
{
    while (socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket->receiveDatagram();
        // An invalid datagram is skipped without any reply.
        if (!datagram.isValid())
            continue;
        const QByteArray data = datagram.data();
        const QByteArray reply = data.startsWith(kWhoAmI) ? seenAs(datagram.senderAddress()) : echo ? data : kQueryReply;
        send(socket, reply, datagram.senderAddress(), quint16(datagram.senderPort()));
    }
}

// Written without a source of its own: Qt's packet information would clear the bound address.
void WorldServers::send(QUdpSocket* socket, const QByteArray& data, const QHostAddress& to, quint16 port)
{
    // With no held subnet, or a receiver outside it, the reply is written at once.
    if (!m_heldSubnet || !to.isInSubnet(*m_heldSubnet)) {
        socket->writeDatagram(data, to, port);
        return;
    }
    if (std::uniform_real_distribution<double>(0, 100)(m_random) < m_held.lossPercent)
        return;
    // With delay 40 and jitter 10, a reply leaves after 30 to 50 ms. A negative sum is clamped to
    // 0.
    const int jitter = m_held.jitterMs > 0 ? std::uniform_int_distribution<int>(-m_held.jitterMs, m_held.jitterMs)(m_random) : 0;
    // The timer is owned by the socket's context, so a pending reply is dropped if the socket is
    // destroyed first.
    QTimer::singleShot(std::max(0, m_held.delayMs + jitter), Qt::PreciseTimer, socket,
                       [socket, data, to, port] { socket->writeDatagram(data, to, port); });
}

}
