#include "latency/cancel_token.h"

#include <QCoroSignal>

namespace velmora {

void CancelToken::cancel()
{
    if (m_cancelled)
        return;
    m_cancelled = true;
    Q_EMIT cancelled();
}

QCoro::Task<bool> CancelToken::waitCancelled(std::chrono::milliseconds limit)
{
    if (m_cancelled)
        co_return true;
    // Waits on an object of its own, so the wait still ends on its limit when the token
    // goes away meanwhile.
    auto race = std::make_shared<detail::CancelRace>();
    connect(this, &CancelToken::cancelled, race.get(), [r = race.get()] { r->settle(); });
    co_await qCoro(race.get(), &detail::CancelRace::done, limit);
    co_return race->settled;
}

}
