#pragma once
#include "node_echo_endpoint.h"

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>

namespace velmora::devserver {

// What a server node is made of.
struct NodeEngineSetup {
    QString program;         // the engine program (velmora-engine)
    QString runDir;          // where its control socket goes; one folder per backend
    QString tag;             // unique on this machine for the backend's lifetime, short
    int index = 1;           // 1 … 250: the node's link is 198.18.<index>.0/30
    QStringList addresses;   // the node's tunnel addresses, "10.70.0.1/16"; the first one is its interface's
    int mtu = 1280;
    QJsonObject obfuscation; // the lease's obfuscation values (jc, s1, h1, i1 …)
};

// One server node for real: a network namespace of its own, a link to the namespace the
// backend runs in, and the engine in node mode listening there. Clients get it as their
// endpoint; the backend adds each lease's peer with its addresses, and the node's conditions
// are applied to its link, so every packet through the tunnel sees them. The
// namespace and everything in it goes away with the object.
class NodeEngine {
public:
    static constexpr quint16 kListenPort = 51820;

    // Starts the node; none with the reason in `error` when it cannot be made.
    static std::unique_ptr<NodeEngine> start(const NodeEngineSetup& setup, QString* error);
    ~NodeEngine();

    NodeEngine(const NodeEngine&) = delete;
    NodeEngine& operator=(const NodeEngine&) = delete;

    QString endpoint() const;      // "198.18.<index>.2:51820"
    QString publicKey() const { return m_publicKey; }
    QString namespaceName() const { return m_namespace; }
    QString linkAddress() const;   // the node's side of its link
    QString peerLinkAddress() const; // the backend's side

    // Makes the peer hold exactly these prefixes ("10.70.0.2/32"), adding it when new.
    bool setPeer(const QString& publicKeyBase64, const QStringList& allowedIps);
    bool removePeer(const QString& publicKeyBase64);
    // Delay, jitter and loss on the node's link with netem; where the kernel has no netem,
    // the node's engine applies them to what it sends back. Blocked drops everything.
    bool applyConditions(const NodeConditions& conditions);

private:
    explicit NodeEngine(const NodeEngineSetup& setup);
    bool build(const QString& privateKeyBase64, QString* error);
    bool control(const QByteArray& request);

    NodeEngineSetup m_setup;
    QString m_namespace;
    QString m_outerLink;
    QString m_configPath;
    QString m_publicKey;
    bool m_namespaceMade = false;
    bool m_netem = true; // false once the kernel turned netem down
    QProcess m_process;
};

}
