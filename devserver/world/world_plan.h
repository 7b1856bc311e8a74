#pragma once
#include "node_echo_endpoint.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

namespace velmora::devserver {

// What the development world serves, read from the seed: the game networks that answer
// there, the names its name server knows and the conditions of the client's direct link.
struct WorldPlan {
    static constexpr quint16 kEchoPort = 27015;   // UDP echo and TCP echo of every game address
    static constexpr quint16 kReplyPort = 27016;  // UDP query port: a short reply of its own
    static inline const QString kNameServer = QStringLiteral("1.1.1.1");     // the leases' name server
    static inline const QString kBaselineHost = QStringLiteral("8.8.8.8");   // the internet baseline's target

    QStringList networks;                       // "198.51.100.0/28": every address answers
    QList<QPair<QString, QString>> names;       // domain (and its subdomains) → address
    NodeConditions direct;

    // The plan of a seed's text; none with the reason in `error`.
    static std::optional<WorldPlan> fromSeed(const QByteArray& seedText, QString* error);

    // The address a network's servers answer on in the world: its first host (a /32: itself).
    static QString gameAddress(const QString& network);
};

}
