#pragma once
#include "catalogue.h"
#include "node_echo_endpoint.h"
#include "node_engine.h"
#include "seed_reader.h"

#include <QHostAddress>
#include <QJsonObject>
#include <QObject>
#include <map>
#include <memory>

namespace velmora::devserver {

// The echo endpoints of the server nodes and of the relay paths. Each node has its own
// endpoint; a route through an entry node ("via>exit") gets one of its own the first time it
// is leased, whose conditions combine both nodes' (delays and jitters add, losses compound,
// blocked if either is) unless the seed or the control surface set that path explicitly.
//
// With a node engine program (`nodes.program`), every node and path is a real server node
// (NodeEngine) instead, started the first time it is leased: clients tunnel to it, the
// leases' peers are kept on it, and its conditions are put on its link.
class NodeNetwork : public QObject {
    Q_OBJECT
public:
    NodeNetwork(QHostAddress bindAddress, QString advertisedHost, NodeEngineSetup nodes = {}, QObject* parent = nullptr);
    ~NodeNetwork() override;

    bool realNodes() const { return !m_nodeSetup.program.isEmpty(); }

    // Conditions of every node from the seed's "nodes" and "paths"; binds the node endpoints.
    void start(const Catalogue& catalogue, const SeedReader& seed);

    // "host:port" of the route's endpoint; empty when it cannot be bound.
    QString endpointFor(const QString& exitId, const QString& viaId);

    // The public key of the real node serving the route; empty without real nodes.
    QString serverKeyFor(const QString& exitId, const QString& viaId) const;
    // A lease's peer on its real node: its address and console allocation as allowed IPs.
    void peerChanged(const QString& exitId, const QString& viaId, const QString& clientKey, const QStringList& allowedIps);
    void peerDropped(const QString& exitId, const QString& viaId, const QString& clientKey);

    // `key` is a node id or "via>exit". False when the key names no node or route.
    bool setConditions(const QString& key, const NodeConditions& conditions);
    std::optional<NodeConditions> conditions(const QString& key) const;

    // Every node and bound path with its endpoint, conditions and counters.
    QJsonObject stateJson() const;

private:
    NodeConditions effective(const QString& key) const;
    QString bindEndpoint(const QString& key);
    QString startEngine(const QString& key);
    void applyToEngines();
    static QString routeKey(const QString& exitId, const QString& viaId);

    QHostAddress m_bindAddress;
    QString m_advertisedHost;
    std::map<QString, NodeConditions> m_nodes;        // by node id
    std::map<QString, NodeConditions> m_paths;        // explicit path conditions by "via>exit"
    std::map<QString, NodeEchoEndpoint*> m_endpoints; // by node id or "via>exit"
    NodeEngineSetup m_nodeSetup;
    std::map<QString, std::unique_ptr<NodeEngine>> m_engines; // by node id or "via>exit"
};

}
