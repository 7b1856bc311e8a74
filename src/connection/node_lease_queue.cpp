#include "connection/node_lease_queue.h"

#include <QCoroSignal>

namespace velmora {

void NodeLeaseTurn::end()
{
    if (m_ended)
        return;
    m_ended = true;
    Q_EMIT ended();
}

QCoro::Task<std::shared_ptr<NodeLeaseQueue::Turn>> NodeLeaseQueue::waitTurn(QString node)
{
    const std::shared_ptr<Turn> before = m_last.value(node);
    auto mine = std::make_shared<Turn>();
    m_last.insert(node, mine);
    // The turn before ends for certain: its holder ends it when its request is over.
    if (before && !before->hasEnded())
        co_await qCoro(before.get(), &Turn::ended);
    co_return mine;
}

}
