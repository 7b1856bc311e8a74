#pragma once
#include "catalogue.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QObject>
#include <QStringList>
#include <map>

class QTcpServer;
class QUdpSocket;

namespace velmora::devserver {

// Stand-ins for the game servers that the client measures before and during a connection.
// Every UDP ping target gets a UDP socket on loopback: a target without a payload echoes the
// client's probe; a target with a payload answers a short reply of its own, as a game's query
// port would. Every TCP target gets a listening socket that accepts and closes. ICMP targets
// are the loopback address itself. Each answer waits the target's delay first.
class TargetResponders : public QObject {
    Q_OBJECT
public:
    // In the world, the game servers are the world's own (WorldPlan): nothing is bound here
    // and each target names its network's address in the world.
    TargetResponders(QHostAddress bindAddress, QString advertisedHost, bool world = false, QObject* parent = nullptr);

    void start(const Catalogue& catalogue);

    // The game's targets whose method is in `methods` (all when empty), as the API writes them.
    QJsonArray targetsJson(const Game& game, const QStringList& methods) const;

private:
    struct Live {
        PingTargetSpec spec;
        quint16 port = 0;
        QString address;
    };
    quint16 startUdp(const PingTargetSpec& spec);
    quint16 startTcp(const PingTargetSpec& spec);

    QHostAddress m_bindAddress;
    QString m_advertisedHost;
    bool m_world = false;
    std::map<QString, QList<Live>> m_targets;   // by game id, in seed order
};

}
