#pragma once
#include <QHostAddress>
#include <QObject>
#include <QStringList>
#include <QUdpSocket>
#include <functional>

namespace velmora::devserver {

// The network conditions of a node, or of a relay path through two nodes.
struct NodeConditions {
    int delayMs = 0;
    int jitterMs = 0;
    double lossPercent = 0;
    bool blocked = false;
};

// A node's endpoint when the backend runs no real nodes (no root, no namespace made for it):
// every datagram goes back to its sender after the node's delay (plus or minus its jitter),
// unless the node's loss drops it or the node is blocked. It carries no tunnel; it lets the
// backend's own tests see a route's conditions without root.
class NodeEchoEndpoint : public QObject {
    Q_OBJECT
public:
    using ConditionSource = std::function<NodeConditions()>;

    NodeEchoEndpoint(ConditionSource conditions, QObject* parent = nullptr);

    // Binds to the address on a free port; returns the port, 0 on failure.
    quint16 bind(const QHostAddress& address);
    quint16 port() const { return m_socket.localPort(); }

    qint64 received() const { return m_received; }
    qint64 answered() const { return m_answered; }

private:
    void readPending();

    ConditionSource m_conditions;
    QUdpSocket m_socket;
    qint64 m_received = 0;
    qint64 m_answered = 0;
};

}
