#pragma once
#include "api/records/server_node.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QVariantList>

namespace velmora {

// How servers read in the server card and the route list.
namespace server_look {

// The name, then " — " and the city when the city is known.
QString title(const ServerNode& node);
// The city when it is known, else the name: how a server is named in short lines.
QString shortName(const ServerNode& node);
// "خلوت", "شلوغ" or "پر".
QString loadText(ServerLoad load);
// The card's load chip: grey when free, amber when busy, red when full.
QColor loadColor(ServerLoad load);

// The servers back from the maps QML holds (the shell catalogue's server views); an empty
// city reads as none, and maps without an id are left out.
QList<ServerNode> nodesFromViews(const QVariantList& views);

// The server of the list with the id, or none (also for an empty id).
std::optional<ServerNode> findNode(const QList<ServerNode>& servers, const QString& id);

}
}
