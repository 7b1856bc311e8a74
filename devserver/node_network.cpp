/*
 * Tracks the conditions of each node and of relay paths through two nodes, read from the seed's
 * nodes and paths, and gives each route an endpoint for clients. A route is named by routeKey: the
 * exit alone, or via>exit. When realNodes() is true, the first request for a route starts a
 * NodeEngine for it, and peer changes go to that engine. Otherwise each route gets a
 * NodeEchoEndpoint on the bind address. effective resolves a key to conditions, and setConditions
 * changes them and reapplies the results to every running engine.
 */
#include "node_network.h"

#include "request_log.h"

#include <QJsonArray>

namespace velmora::devserver {

namespace {
NodeConditions readConditions(const SeedReader& entry)
{
    NodeConditions conditions;
    conditions.delayMs = entry.integerOr(QStringLiteral("delayMs"), 0);
    conditions.jitterMs = entry.integerOr(QStringLiteral("jitterMs"), 0);
    conditions.lossPercent = entry.numberOr(QStringLiteral("lossPercent"), 0);
    conditions.blocked = entry.flagOr(QStringLiteral("blocked"), false);
    // All four values are read before checking. A bad value is reported through entry.fail against
    // delayMs, even when jitter or loss is the one out of range.
    if (conditions.delayMs < 0 || conditions.jitterMs < 0 || conditions.lossPercent < 0 || conditions.lossPercent > 100)
        entry.fail(QStringLiteral("delayMs"), QStringLiteral("delay and jitter must not be negative, loss must be 0 to 100"));
    return conditions;
}

QJsonObject conditionsJson(const NodeConditions& conditions)
{
    QJsonObject out;
    out.insert(QStringLiteral("delayMs"), conditions.delayMs);
    out.insert(QStringLiteral("jitterMs"), conditions.jitterMs);
    out.insert(QStringLiteral("lossPercent"), conditions.lossPercent);
    out.insert(QStringLiteral("blocked"), conditions.blocked);
    return out;
}
}

NodeNetwork::NodeNetwork(QHostAddress bindAddress, QString advertisedHost, NodeEngineSetup nodes, QObject* parent)
    : QObject(parent), m_bindAddress(std::move(bindAddress)), m_advertisedHost(std::move(advertisedHost)),
      m_nodeSetup(std::move(nodes))
{
}

NodeNetwork::~NodeNetwork() = default;

QString NodeNetwork::routeKey(const QString& exitId, const QString& viaId)
{
    // Exit b with no via gives "b"; via a gives "a>b", the same form as the path keys read from
    // the seed.
    return viaId.isEmpty() ? exitId : viaId + QLatin1Char('>') + exitId;
}

QString NodeNetwork::startEngine(const QString& key)
{
    // An engine that already exists for the key is reused, so each route has at most one.
    if (const auto it = m_engines.find(key); it != m_engines.end())
        return it->second->endpoint();
    NodeEngineSetup setup = m_nodeSetup;
    // Engines are numbered in start order: the third becomes index 3, with tag "<base>n3" and run
    // folder "<runDir>/3". Past 250, NodeEngine::start refuses the setup.
    setup.index = int(m_engines.size()) + 1;
    setup.tag = m_nodeSetup.tag + QLatin1Char('n') + QString::number(setup.index);
    setup.runDir = m_nodeSetup.runDir + QLatin1Char('/') + QString::number(setup.index);
    QString error;
    auto engine = NodeEngine::start(setup, &error);
    if (!engine) {
        RequestLog::warning(QStringLiteral("node %1 not started: %2").arg(key, error));
        // An empty endpoint tells the caller the node could not be started.
        return {};
    }
    // The route's conditions are in force before the engine is stored and its endpoint handed out.
    engine->applyConditions(effective(key));
    RequestLog::note(QStringLiteral("node %1 serves on %2").arg(key, engine->endpoint()));
    const QString endpoint = engine->endpoint();
    m_engines[key] = std::move(engine);
    return endpoint;
}

QString NodeNetwork::serverKeyFor(const QString& exitId, const QString& viaId) const
{
    const auto it = m_engines.find(routeKey(exitId, viaId));
    return it == m_engines.end() ? QString() : it->second->publicKey();
}

void NodeNetwork::peerChanged(const QString& exitId, const QString& viaId, const QString& clientKey, const QStringList& allowedIps)
{
    // Routes without an engine, as in echo mode, and empty client keys are ignored.
    if (const auto it = m_engines.find(routeKey(exitId, viaId)); it != m_engines.end() && !clientKey.isEmpty())
        it->second->setPeer(clientKey, allowedIps);
}

void NodeNetwork::peerDropped(const QString& exitId, const QString& viaId, const QString& clientKey)
{
    if (const auto it = m_engines.find(routeKey(exitId, viaId)); it != m_engines.end() && !clientKey.isEmpty())
        it->second->removePeer(clientKey);
}

void NodeNetwork::start(const Catalogue& catalogue, const SeedReader& seed)
{
    for (const SeedReader& entry : seed.objects(QStringLiteral("nodes")))
        m_nodes[entry.text(QStringLiteral("id"))] = readConditions(entry);
    // A path is checked against the catalogue, so both of its nodes must exist, and it is stored
    // under via>exit.
    for (const SeedReader& entry : seed.objects(QStringLiteral("paths"))) {
        const QString via = entry.text(QStringLiteral("via"));
        const QString exit = entry.text(QStringLiteral("exit"));
        if (!catalogue.node(via) || !catalogue.node(exit))
            entry.fail(QStringLiteral("via"), QStringLiteral("names a node that does not exist"));
        m_paths[via + QLatin1Char('>') + exit] = readConditions(entry);
    }
    // Real nodes start when first leased: each is a namespace with an engine.
    for (const auto& [id, conditions] : m_nodes)
        if (!realNodes() && bindEndpoint(id).isEmpty())
            throw SeedError(QStringLiteral("cannot bind the echo endpoint of node %1").arg(id));
}

NodeConditions NodeNetwork::effective(const QString& key) const
{
    if (const auto node = m_nodes.find(key); node != m_nodes.end())
        return node->second;
    if (const auto path = m_paths.find(key); path != m_paths.end())
        return path->second;
    // A key that is neither a node nor an explicit path is split at '>'. A plain unknown id yields
    // an empty exit and so falls into the blocked case below.
    const QString via = key.section(QLatin1Char('>'), 0, 0);
    const QString exit = key.section(QLatin1Char('>'), 1, 1);
    const auto first = m_nodes.find(via);
    const auto second = m_nodes.find(exit);
    if (first == m_nodes.end() || second == m_nodes.end())
        return NodeConditions{0, 0, 0, true};
    NodeConditions out;
    // Delays and jitters add. Loss combines as independent drops: 10% and 20% give 100 × (1 − 0.9
    // × 0.8) = 28%. The route is blocked if either node is.
    out.delayMs = first->second.delayMs + second->second.delayMs;
    out.jitterMs = first->second.jitterMs + second->second.jitterMs;
    out.lossPercent = 100.0 * (1.0 - (1.0 - first->second.lossPercent / 100.0) * (1.0 - second->second.lossPercent / 100.0));
    out.blocked = first->second.blocked || second->second.blocked;
    return out;
}

QString NodeNetwork::bindEndpoint(const QString& key)
{
    if (realNodes())
        return startEngine(key);
    if (const auto it = m_endpoints.find(key); it != m_endpoints.end())
        return m_advertisedHost + QLatin1Char(':') + QString::number(it->second->port());
    // The endpoint is a Qt child of this object. Its source reads effective each time, so
    // setConditions reaches it at the next datagram.
    auto* endpoint = new NodeEchoEndpoint([this, key] { return effective(key); }, this);
    const quint16 port = endpoint->bind(m_bindAddress);
    // On a bind failure the endpoint is deleted and nothing is stored, so a later call tries
    // again.
    if (port == 0) {
        RequestLog::warning(QStringLiteral("cannot bind an echo endpoint for %1").arg(key));
        delete endpoint;
        return {};
    }
    m_endpoints[key] = endpoint;
    RequestLog::note(QStringLiteral("echo endpoint %1 on %2:%3").arg(key, m_advertisedHost).arg(port));
    return m_advertisedHost + QLatin1Char(':') + QString::number(port);
}

QString NodeNetwork::endpointFor(const QString& exitId, const QString& viaId)
{
    return bindEndpoint(routeKey(exitId, viaId));
}

bool NodeNetwork::setConditions(const QString& key, const NodeConditions& conditions)
{
    if (m_nodes.count(key)) {
        m_nodes[key] = conditions;
        // Every engine is updated, since combined paths depend on node values.
        applyToEngines();
        return true;
    }
    const QString via = key.section(QLatin1Char('>'), 0, 0);
    const QString exit = key.section(QLatin1Char('>'), 1, 1);
    // Only "via>exit" with two known nodes is accepted. The stored path then overrides the
    // combined value, and later node changes no longer reach it.
    if (key.count(QLatin1Char('>')) != 1 || !m_nodes.count(via) || !m_nodes.count(exit))
        return false;
    m_paths[key] = conditions;
    applyToEngines();
    return true;
}

void NodeNetwork::applyToEngines()
{
    for (const auto& [key, engine] : m_engines)
        engine->applyConditions(effective(key));
}

std::optional<NodeConditions> NodeNetwork::conditions(const QString& key) const
{
    // Any key with exactly one '>' is accepted; one naming unknown nodes resolves to blocked.
    if (!m_nodes.count(key) && key.count(QLatin1Char('>')) != 1)
        return std::nullopt;
    return effective(key);
}

QJsonObject NodeNetwork::stateJson() const
{
    QJsonArray items;
    // Echo endpoints report their datagram counters, while engines report their namespace instead.
    for (const auto& [key, endpoint] : m_endpoints) {
        QJsonObject item = conditionsJson(effective(key));
        item.insert(QStringLiteral("id"), key);
        item.insert(QStringLiteral("endpoint"), m_advertisedHost + QLatin1Char(':') + QString::number(endpoint->port()));
        item.insert(QStringLiteral("received"), endpoint->received());
        item.insert(QStringLiteral("answered"), endpoint->answered());
        items.append(item);
    }
    for (const auto& [key, engine] : m_engines) {
        QJsonObject item = conditionsJson(effective(key));
        item.insert(QStringLiteral("id"), key);
        item.insert(QStringLiteral("endpoint"), engine->endpoint());
        item.insert(QStringLiteral("namespace"), engine->namespaceName());
        items.append(item);
    }
    return QJsonObject{{QStringLiteral("items"), items}};
}

}
