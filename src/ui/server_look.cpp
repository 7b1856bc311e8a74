/*
 * Shared formatting and lookup for servers: display names, the load's text and colour, turning
 * QML's view maps back into nodes, and finding a node by id. The functions are stateless and keep
 * nothing between calls.
 */
#include "ui/server_look.h"

#include <QVariantMap>

namespace velmora::server_look {

QString title(const ServerNode& node)
{
    // For a node named "Alpha" in the city "Oslo" this gives "Alpha — Oslo"; an unset or empty
    // city gives just "Alpha".
    if (node.city && !node.city->isEmpty())
        return node.name + QStringLiteral(" — ") + *node.city;
    return node.name;
}

QString shortName(const ServerNode& node)
{
    return node.city && !node.city->isEmpty() ? *node.city : node.name;
}

QString loadText(ServerLoad load)
{
    switch (load) {
    case ServerLoad::free: return QStringLiteral("خلوت");
    case ServerLoad::busy: return QStringLiteral("شلوغ");
    case ServerLoad::full: return QStringLiteral("پر");
    }
    // Reached only for a value outside the three enumerators, which then reads as free.
    return QStringLiteral("خلوت");
}

QColor loadColor(ServerLoad load)
{
    switch (load) {
    case ServerLoad::free: return QColor(0x81, 0x81, 0x8C);
    case ServerLoad::busy: return QColor(0xFF, 0xC5, 0x3D);
    case ServerLoad::full: return QColor(0xFF, 0x5C, 0x7A);
    }
    // Same fallback as loadText: a value outside the enumerators gets the free colour.
    return QColor(0x81, 0x81, 0x8C);
}

QList<ServerNode> nodesFromViews(const QVariantList& views)
{
    QList<ServerNode> nodes;
    for (const QVariant& view : views) {
        const QVariantMap map = view.toMap();
        ServerNode node;
        node.id = map.value(QStringLiteral("id")).toString();
        // A map without an id, or a value that is not a map at all, is skipped, so findNode never
        // meets an empty id from this list.
        if (node.id.isEmpty())
            continue;
        node.name = map.value(QStringLiteral("name")).toString();
        node.country = map.value(QStringLiteral("country")).toString();
        const QString city = map.value(QStringLiteral("city")).toString();
        if (!city.isEmpty())
            node.city = city;
        // Role and load are read by name, with exit and free passed to enumFromName as the
        // defaults.
        node.role = enumFromName(map.value(QStringLiteral("role")).toString(), NodeRole::exit);
        node.load = enumFromName(map.value(QStringLiteral("load")).toString(), ServerLoad::free);
        nodes.append(node);
    }
    return nodes;
}

std::optional<ServerNode> findNode(const QList<ServerNode>& servers, const QString& id)
{
    if (id.isEmpty())
        return std::nullopt;
    // The first node with a matching id wins.
    for (const ServerNode& node : servers) {
        if (node.id == id)
            return node;
    }
    return std::nullopt;
}

}
