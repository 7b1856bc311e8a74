/*
 * Runs several coroutine steps concurrently and completes when all have ended or a time limit
 * passes. Every runStep shares one GroupState, counts it down when its step ends and collects the
 * step's exception text. The last step to end emits done, which runTogether awaits with the limit.
 */
#include "app/task_group.h"

#include <QCoroSignal>
#include <QObject>
#include <exception>
#include <memory>

namespace velmora {

namespace {

class GroupNotifier : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void done();
};

struct GroupState
{
    int remaining = 0;
    QStringList errors;
    GroupNotifier notifier;
};

QCoro::Task<> runStep(std::shared_ptr<GroupState> state, AsyncStep step)
{
    try {
        co_await step();
    } catch (...) {
        // Called inside the handler, as currentExceptionText requires.
        state->errors.append(currentExceptionText());
    }
    // The shared_ptr keeps the state alive for steps that outlive runTogether after a timeout.
    // Their errors still land in the state but are no longer reported.
    if (--state->remaining == 0)
        Q_EMIT state->notifier.done();
}

}

QString currentExceptionText()
{
    // A bare throw rethrows the exception being handled. Called outside a catch handler, this ends
    // the program through std::terminate.
    try {
        throw;
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

QCoro::Task<GroupOutcome> runTogether(std::vector<AsyncStep> steps, std::chrono::milliseconds limit)
{
    auto state = std::make_shared<GroupState>();
    state->remaining = static_cast<int>(steps.size());
    for (auto& step : steps)
        runStep(state, std::move(step)); // not awaited: each reports through the state
    GroupOutcome outcome;
    // Steps that end before this point have already counted down and emitted done, which nobody
    // was listening for. With zero remaining, the wait is skipped and timedOut stays false. This
    // includes an empty step list.
    if (state->remaining > 0) {
        const auto done = co_await qCoro(&state->notifier, &GroupNotifier::done, limit);
        outcome.timedOut = !done.has_value();
    }
    // A copy taken now: errors of steps still running after a timeout are not included.
    outcome.errors = state->errors;
    co_return outcome;
}

}

#include "task_group.moc"
