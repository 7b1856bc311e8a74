#pragma once
#include "api/records/ping_target.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

namespace velmora {

// A game's ping targets, fetched at most once per age limit. When a fetch fails the list
// held for the game is given however old it is, or an empty list.
class PingTargetCache
{
public:
    using Fetch = std::function<QCoro::Task<QList<PingTarget>>(QString gameId)>;

    PingTargetCache(Fetch fetch, std::function<QDateTime()> now, std::chrono::milliseconds maxAge);

    // Safe to leave running unobserved: the answer is still kept when it arrives.
    QCoro::Task<QList<PingTarget>> targets(QString gameId);

private:
    struct State;
    static QCoro::Task<QList<PingTarget>> lookUp(std::shared_ptr<State> state, QString gameId);

    std::shared_ptr<State> m_state;
};

}
