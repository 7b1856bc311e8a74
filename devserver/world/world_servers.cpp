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

bool WorldServers::start(quint16 echoPort, quint16 replyPort, QString* error)
{
    if (!m_echo.bind(QHostAddress::AnyIPv4, echoPort) || !m_reply.bind(QHostAddress::AnyIPv4, replyPort)
        || !m_tcp.listen(QHostAddress::AnyIPv4, echoPort)) {
        *error = QStringLiteral("cannot bind the game servers' ports %1 and %2").arg(echoPort).arg(replyPort);
        return false;
    }
    connect(&m_echo, &QUdpSocket::readyRead, this, [this] { answer(&m_echo, true); });
    connect(&m_reply, &QUdpSocket::readyRead, this, [this] { answer(&m_reply, false); });
    connect(&m_tcp, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_tcp.nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                const QByteArray data = socket->readAll();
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
        if (!datagram.isValid())
            continue;
        const QByteArray data = datagram.data();
        const QByteArray reply = data.startsWith(kWhoAmI) ? seenAs(datagram.senderAddress()) : echo ? data : kQueryReply;
        send(socket, reply, datagram.senderAddress(), quint16(datagram.senderPort()));
    }
}

void WorldServers::send(QUdpSocket* socket, const QByteArray& data, const QHostAddress& to, quint16 port)
{
    if (!m_heldSubnet || !to.isInSubnet(*m_heldSubnet)) {
        socket->writeDatagram(data, to, port);
        return;
    }
    if (std::uniform_real_distribution<double>(0, 100)(m_random) < m_held.lossPercent)
        return;
    const int jitter = m_held.jitterMs > 0 ? std::uniform_int_distribution<int>(-m_held.jitterMs, m_held.jitterMs)(m_random) : 0;
    QTimer::singleShot(std::max(0, m_held.delayMs + jitter), Qt::PreciseTimer, socket,
                       [socket, data, to, port] { socket->writeDatagram(data, to, port); });
}

}
