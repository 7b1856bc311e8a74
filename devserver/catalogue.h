#pragma once
#include "seed_reader.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace velmora::devserver {

// How a game's latency is measured: each target gets a local responder when the server
// starts (a UDP or TCP socket on loopback, or nothing for ICMP, which loopback answers).
struct PingTargetSpec {
    QString method;                 // udp, tcp, icmp
    QString network;
    QString holder;
    std::optional<int> referenceMs;
    QString country;
    QString place;
    QString payloadHex;             // udp only; empty: the client's own echo payload
    int delayMs = 0;                // added by the responder before it answers
};

// What a lease for the game routes.
struct GameRoutes {
    QStringList allowedIps;
    QStringList udpAllowedIps;
    QStringList tcpAllowedIps;
    QStringList domains;
    QStringList excludedIps;
};

struct Game {
    QString id;
    QString name;
    QString initial;
    QString colorHex;
    bool popular = false;
    bool enabled = true;
    int sortOrder = 0;
    QString capture = QStringLiteral("off");
    std::optional<QString> quality;
    QString coverStyle;             // empty: no cover; otherwise the drawing style of its cover
    GameRoutes routes;
    QList<PingTargetSpec> targets;

    std::optional<QString> coverPath() const;
};

struct ServerNodeInfo {
    QString id;
    QString name;
    QString country;
    QString city;
    QString role = QStringLiteral("exit");   // exit, entry
    QString load = QStringLiteral("free");   // free, busy, full
};

// The read-only catalogue from the seed: games, servers, releases, announcements, help texts.
class Catalogue {
public:
    void loadSeed(const SeedReader& seed);

    const QList<Game>& games() const { return m_games; }
    const Game* game(const QString& id) const;
    const QList<ServerNodeInfo>& nodes() const { return m_nodes; }
    const ServerNodeInfo* node(const QString& id) const;

    QJsonObject gamesJson() const { return m_gamesJson; }
    QJsonObject serversJson() const { return m_serversJson; }
    // {"release": the newest published release} or {"release": null}.
    QJsonObject latestReleaseJson() const;
    // Only the enabled announcements whose time window holds `now`.
    QJsonObject announcementsJson(const QDateTime& now) const;
    QJsonObject textsJson() const { return m_texts; }

private:
    QJsonObject buildGamesJson() const;
    QJsonObject buildServersJson() const;

    struct Release {
        QJsonObject json;
        int buildNumber = 0;
        bool published = false;
    };
    struct Announcement {
        QJsonObject json;
        bool enabled = true;
        std::optional<QDateTime> startsAt;
        std::optional<QDateTime> endsAt;
    };

    QList<Game> m_games;
    QList<ServerNodeInfo> m_nodes;
    QList<Release> m_releases;
    QList<Announcement> m_announcements;
    QJsonObject m_texts;
    // The catalogue never changes while the server runs: these answers are built once.
    QJsonObject m_gamesJson;
    QJsonObject m_serversJson;
};

}
