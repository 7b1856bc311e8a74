#pragma once
#include "node_echo_endpoint.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QObject>
#include <QTcpServer>
#include <QUdpSocket>
#include <random>

namespace velmora::devserver {

// The game servers of the development world, on every local address of its namespace: a
// UDP echo, a UDP query port answering a short reply of its own, and a TCP echo. A message
// "whoami" is answered with the address the server saw, which is how the tests tell an exit
// node's address from the client's own.
//
// Where the kernel has no netem for the client's direct link, the UDP answers to senders on
// that link are held back (and dropped) by its conditions here instead.
class WorldServers : public QObject {
    Q_OBJECT
public:
    static inline const QByteArray kWhoAmI = "whoami";
    static inline const QByteArray kQueryReply = "velmora-target-reply";

    explicit WorldServers(QObject* parent = nullptr);

    // UDP on each of `addresses` (a reply leaves from the address asked), TCP on all; false
    // with the reason in `error` when a port cannot be bound.
    bool start(const QStringList& addresses, quint16 echoPort, quint16 replyPort, QString* error);
    void holdBack(QPair<QHostAddress, int> subnet, NodeConditions conditions);

private:
    void answer(QUdpSocket* socket, bool echo);
    void send(QUdpSocket* socket, const QByteArray& data, const QHostAddress& to, quint16 port);

    QTcpServer m_tcp;
    std::optional<QPair<QHostAddress, int>> m_heldSubnet;
    NodeConditions m_held;
    std::mt19937 m_random{std::random_device{}()};
};

}
