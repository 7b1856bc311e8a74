/*
 * Keeps each game's ping targets in a State held by shared pointer, so lookUp, a static coroutine,
 * keeps working on it even if the cache object goes away during a fetch.
 */
#include "connection/ping_target_cache.h"

#include <QHash>

namespace velmora {

struct PingTargetCache::State
{
    struct Entry
    {
        QDateTime fetchedAt;
        QList<PingTarget> targets;
    };

    Fetch fetch;
    std::function<QDateTime()> now;
    std::chrono::milliseconds maxAge;
    QHash<QString, Entry> entries;

    // Without a clock supplied, the current UTC time is used.
    QDateTime currentTime() const { return now ? now() : QDateTime::currentDateTimeUtc(); }
};

PingTargetCache::PingTargetCache(Fetch fetch, std::function<QDateTime()> now, std::chrono::milliseconds maxAge)
    : m_state(std::make_shared<State>())
{
    m_state->fetch = std::move(fetch);
    m_state->now = std::move(now);
    m_state->maxAge = maxAge;
}

QCoro::Task<QList<PingTarget>> PingTargetCache::targets(QString gameId)
{
    return lookUp(m_state, std::move(gameId));
}

QCoro::Task<QList<PingTarget>> PingTargetCache::lookUp(std::shared_ptr<State> state, QString gameId)
{
    const auto held = state->entries.constFind(gameId);
    // An entry is fresh while younger than maxAge; with two minutes and an entry fetched 90
    // seconds ago, no fetch is made.
    if (held != state->entries.cend() && held->fetchedAt.msecsTo(state->currentTime()) < state->maxAge.count()) {
        const QList<PingTarget> fresh = held->targets;
        co_return fresh;
    }
    std::optional<QList<PingTarget>> fetched;
    try {
        // Any exception from fetch leaves fetched empty, leading to the fallback below.
        fetched = co_await state->fetch(gameId);
    } catch (...) {
        // The held list, however old, or nothing.
    }
    if (!fetched) {
        // value() gives a default entry for an unknown game, so this is then an empty list.
        const QList<PingTarget> old = state->entries.value(gameId).targets;
        co_return old;
    }
    State::Entry entry;
    entry.fetchedAt = state->currentTime();
    entry.targets = *fetched;
    state->entries.insert(gameId, entry);
    const QList<PingTarget> result = *fetched;
    co_return result;
}

}
