#pragma once
#include <QString>
#include <QStringList>
#include <functional>

namespace velmora::test {

// A network namespace behind a server node's namespace: linked to it, with the node
// forwarding and masquerading what it sends there, so a server in here sees the node's
// address as every client's. Sockets made in `inside` belong to this namespace for good.
class ServerBehindNode
{
public:
    // `addresses` of the server side ("198.19.1.2/24", …); the node's side of the link takes
    // the first one's network with .1.
    ServerBehindNode(const QString& nodeNamespace, const QStringList& addresses);
    ~ServerBehindNode();

    bool ready() const { return m_ready; }
    QString error() const { return m_error; }
    QString nodeSideAddress() const { return m_nodeSide; }

    // Runs `work` on this thread while it is inside the namespace.
    bool inside(const std::function<void()>& work) const;

private:
    QString m_node;
    QString m_name;
    QString m_nodeSide;
    bool m_ready = false;
    QString m_error;
};

}
