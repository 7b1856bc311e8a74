/*
 * Provides, per catalogued game, the endpoints the client pings and records where each one can be
 * reached, then writes them as JSON. start walks each game's targets in seed order: in world mode
 * it only picks a port and the network's world address from WorldPlan; otherwise it binds a UDP
 * socket or TCP server on a system-chosen port of the bind address, owned as a child of this
 * object. ICMP targets get port 0 and no socket. targetsJson reads the recorded lists back,
 * filtered by method; before start every game yields an empty array.
 */
#include "target_responders.h"

#include "seed_reader.h"
#include "world_plan.h"

#include <QJsonObject>
#include <QNetworkDatagram>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>

namespace velmora::devserver {

namespace {
// The whole answer of a UDP target with a payload, whatever the probe contained.
const QByteArray kTargetReply = "velmora-target-reply";
}

TargetResponders::TargetResponders(QHostAddress bindAddress, QString advertisedHost, bool world, QObject* parent)
    : QObject(parent), m_bindAddress(std::move(bindAddress)), m_advertisedHost(std::move(advertisedHost)), m_world(world)
{
}

void TargetResponders::start(const Catalogue& catalogue)
{
    for (const Game& game : catalogue.games()) {
        QList<Live> live;
        for (const PingTargetSpec& spec : game.targets) {
            if (m_world) {
                // ICMP has no port; a UDP target with a payload uses the world's reply port, and
                // every other target, TCP or echoing UDP, uses its echo port.
                const quint16 port = spec.method == QLatin1String("icmp") ? 0
                                     : spec.method == QLatin1String("udp") && !spec.payloadHex.isEmpty() ? WorldPlan::kReplyPort
                                                                                                           : WorldPlan::kEchoPort;
                live.append(Live{spec, port, WorldPlan::gameAddress(spec.network)});
                continue;
            }
            quint16 port = 0;
            if (spec.method == QLatin1String("udp"))
                port = startUdp(spec);
            else if (spec.method == QLatin1String("tcp"))
                port = startTcp(spec);
            // A failed bind throws SeedError naming the method and game; a method that is none of
            // udp, tcp or icmp also stays at port 0 and throws the same way.
            if (spec.method != QLatin1String("icmp") && port == 0)
                throw SeedError(QStringLiteral("cannot bind a %1 ping target of game %2").arg(spec.method, game.id));
            // Outside the world every target advertises the same host; targets differ only by
            // port.
            live.append(Live{spec, port, m_advertisedHost});
        }
        m_targets[game.id] = live;
    }
}

quint16 TargetResponders::startUdp(const PingTargetSpec& spec)
{
    auto* socket = new QUdpSocket(this);
    // Port 0 lets the system pick a free port, read back afterwards with localPort().
    if (!socket->bind(m_bindAddress, 0)) {
        delete socket;
        return 0;
    }
    // Without a payload the probe is echoed back byte for byte; with one, the payload text itself
    // is never sent, only kTargetReply.
    const bool echo = spec.payloadHex.isEmpty();
    const int delay = spec.delayMs;
    connect(socket, &QUdpSocket::readyRead, socket, [socket, echo, delay] {
        while (socket->hasPendingDatagrams()) {
            const QNetworkDatagram datagram = socket->receiveDatagram();
            if (!datagram.isValid())
                continue;
            const QByteArray answer = echo ? datagram.data() : kTargetReply;
            const QHostAddress sender = datagram.senderAddress();
            const quint16 port = quint16(datagram.senderPort());
            // Each datagram gets its own delayed answer, with sender and data captured by value;
            // the socket as context drops pending answers if it is deleted.
            QTimer::singleShot(delay, Qt::PreciseTimer, socket, [socket, answer, sender, port] {
                socket->writeDatagram(answer, sender, port);
            });
        }
    });
    return socket->localPort();
}

quint16 TargetResponders::startTcp(const PingTargetSpec& spec)
{
    Q_UNUSED(spec);
    auto* server = new QTcpServer(this);
    if (!server->listen(m_bindAddress, 0)) {
        delete server;
        return 0;
    }
    // The handshake itself is the measurement; the connection is closed as soon as it is taken.
    connect(server, &QTcpServer::newConnection, server, [server] {
        // Drains every pending connection in one signal; each socket is freed by deleteLater once
        // its disconnect completes.
        while (QTcpSocket* socket = server->nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            socket->disconnectFromHost();
        }
    });
    return server->serverPort();
}

QJsonArray TargetResponders::targetsJson(const Game& game, const QStringList& methods) const
{
    QJsonArray items;
    // A game that start never saw yields an empty array.
    const auto it = m_targets.find(game.id);
    if (it == m_targets.end())
        return items;
    for (const Live& live : it->second) {
        const PingTargetSpec& spec = live.spec;
        if (!methods.isEmpty() && !methods.contains(spec.method))
            continue;
        QJsonObject item;
        item.insert(QStringLiteral("address"), live.address);
        // Any method other than tcp or udp is written with protocol icmp.
        item.insert(QStringLiteral("protocol"), spec.method == QLatin1String("tcp") ? QStringLiteral("tcp")
                                                : spec.method == QLatin1String("udp") ? QStringLiteral("udp")
                                                                                      : QStringLiteral("icmp"));
        item.insert(QStringLiteral("port"), live.port);
        item.insert(QStringLiteral("network"), spec.network);
        // Optional fields are left out entirely when empty or unset rather than written as null.
        if (!spec.holder.isEmpty())
            item.insert(QStringLiteral("holder"), spec.holder);
        if (spec.referenceMs)
            item.insert(QStringLiteral("referenceMs"), *spec.referenceMs);
        if (!spec.country.isEmpty())
            item.insert(QStringLiteral("country"), spec.country);
        if (!spec.place.isEmpty())
            item.insert(QStringLiteral("place"), spec.place);
        item.insert(QStringLiteral("method"), spec.method);
        if (!spec.payloadHex.isEmpty())
            item.insert(QStringLiteral("payload"), spec.payloadHex);
        items.append(item);
    }
    return items;
}

}
