/*
 * Turns the server list and the chosen exit and via ids into the card's texts, load chip and
 * button state. Each setter stores its input and emits inputsChanged. Every derived property is
 * recomputed from the stored nodes when read, so QML rereads them all on that one signal. Servers
 * arrive either as QML view maps, parsed once when set, or as nodes from C++.
 */
#include "ui/server_card_model.h"

#include "ui/server_look.h"

#include <algorithm>

namespace velmora {

void ServerCardModel::setServers(const QVariantList& views)
{
    if (views == m_views)
        return;
    m_views = views;
    m_servers = server_look::nodesFromViews(views);
    Q_EMIT inputsChanged();
}

// Always emits, even for an unchanged list, and leaves servers() reading empty because no views
// back these nodes.
void ServerCardModel::setServerNodes(const QList<ServerNode>& servers)
{
    m_views.clear();
    m_servers = servers;
    Q_EMIT inputsChanged();
}

void ServerCardModel::setExitId(const QString& id)
{
    if (id == m_exitId)
        return;
    m_exitId = id;
    Q_EMIT inputsChanged();
}

void ServerCardModel::setViaId(const QString& id)
{
    if (id == m_viaId)
        return;
    m_viaId = id;
    Q_EMIT inputsChanged();
}

void ServerCardModel::setConnectionOff(bool off)
{
    if (off == m_connectionOff)
        return;
    m_connectionOff = off;
    Q_EMIT inputsChanged();
}

bool ServerCardModel::shown() const
{
    return std::any_of(m_servers.cbegin(), m_servers.cend(),
                       [](const ServerNode& node) { return node.role == NodeRole::exit; });
}

QString ServerCardModel::title() const
{
    const auto exit = server_look::findNode(m_servers, m_exitId);
    // An empty exit id, or one not in the list, gives the fixed not-chosen text.
    return exit ? server_look::title(*exit) : QStringLiteral("سرور انتخاب نشده");
}

QString ServerCardModel::subtitle() const
{
    const auto via = server_look::findNode(m_servers, m_viaId);
    return via ? QStringLiteral("از راه ") + server_look::title(*via) : QStringLiteral("اتصال مستقیم");
}

bool ServerCardModel::loadShown() const
{
    return server_look::findNode(m_servers, m_exitId).has_value();
}

QString ServerCardModel::loadText() const
{
    const auto exit = server_look::findNode(m_servers, m_exitId);
    return exit ? server_look::loadText(exit->load) : QString();
}

QColor ServerCardModel::loadColor() const
{
    const auto exit = server_look::findNode(m_servers, m_exitId);
    // Without a known exit the colour is the free one, though loadShown is then false and the chip
    // is not meant to show.
    return server_look::loadColor(exit ? exit->load : ServerLoad::free);
}

QString ServerCardModel::buttonTooltip() const
{
    return m_connectionOff ? QString() : QStringLiteral("برای تست راهها، اول اتصال را خاموش کن");
}

}
