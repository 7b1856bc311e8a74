#pragma once
#include <QCoroSignal>
#include <QCoroTask>
#include <QObject>
#include <chrono>
#include <memory>
#include <optional>

namespace velmora {

// A one-shot stop signal for one connect attempt or one route trial, made by the caller and
// shared with the work it may stop. It can be read at any time and waited for.
class CancelToken : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    static std::shared_ptr<CancelToken> make() { return std::make_shared<CancelToken>(); }

    // The first call sets the token and emits cancelled(); later calls do nothing.
    void cancel();
    bool isCancelled() const { return m_cancelled; }

    // Completes when the token is cancelled or the limit has passed; true when cancelled.
    // Safe even if the token is destroyed while waiting.
    QCoro::Task<bool> waitCancelled(std::chrono::milliseconds limit);

Q_SIGNALS:
    void cancelled();

private:
    bool m_cancelled = false;
};

// True when a token is given and cancelled.
inline bool isCancelled(const std::shared_ptr<CancelToken>& token)
{
    return token && token->isCancelled();
}

namespace detail {

// Settles once, from whichever side comes first.
class CancelRace : public QObject
{
    Q_OBJECT
public:
    bool settled = false;
    void settle()
    {
        if (settled)
            return;
        settled = true;
        Q_EMIT done();
    }
Q_SIGNALS:
    void done();
};

template <typename T>
QCoro::Task<> runRaced(QCoro::Task<T> task, std::shared_ptr<std::optional<T>> slot, std::shared_ptr<CancelRace> race)
{
    try {
        T value = co_await std::move(task);
        if (!race->settled)
            slot->emplace(std::move(value));
    } catch (...) {
        // Nobody may be listening any more; a failure counts as no value.
    }
    race->settle();
}

}

// Awaits the task unless the token is cancelled first or the limit passes (-1: no limit);
// then stops waiting and gives none while the task runs to its end unobserved. Without a
// limit the task must end on its own.
template <typename T>
QCoro::Task<std::optional<T>> awaitUnlessCancelled(std::shared_ptr<CancelToken> token, QCoro::Task<T> task,
                                                   std::chrono::milliseconds limit = std::chrono::milliseconds(-1))
{
    auto race = std::make_shared<detail::CancelRace>();
    auto slot = std::make_shared<std::optional<T>>();
    if (token) {
        if (token->isCancelled())
            race->settle();
        else
            QObject::connect(token.get(), &CancelToken::cancelled, race.get(), [r = race.get()] { r->settle(); });
    }
    auto running = detail::runRaced<T>(std::move(task), slot, race);
    if (!race->settled)
        co_await qCoro(race.get(), &detail::CancelRace::done, limit);
    race->settled = true; // a late value is not wanted any more
    if (!slot->has_value())
        co_return std::nullopt;
    std::optional<T> value = std::move(*slot);
    co_return value;
}

}
