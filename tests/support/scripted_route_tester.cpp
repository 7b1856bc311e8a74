#include "support/scripted_route_tester.h"

#include <stdexcept>

namespace velmora::test {

using namespace std::chrono_literals;

// Answers each route-trial call only when the test opens the matching latch, recording the call's
// arguments first. Each wait is a CancelToken used as a gate that the test cancels: the waiting
// coroutine resumes, reads the answer stored beside the gate and returns, or gives up after 60
// seconds. Tunnel calls keep three parallel lists with one entry per call, so index i links a call
// to its gate and its answer.
void ScriptedRouteTester::answerProbeUsable(bool usable)
{
    // The answer is stored before the gate opens so the resumed wait reads it.
    m_probeUsableAnswer = usable;
    m_probeUsableGate->cancel();
}

void ScriptedRouteTester::endProbeTrial()
{
    m_probeGate->cancel();
}

void ScriptedRouteTester::answerTunnel(std::optional<int> ms)
{
    // Answers the oldest unanswered call; when none is waiting, nothing happens.
    for (qsizetype i = 0; i < tunnelCalls.size(); ++i) {
        if (tunnelCalls[i].answered)
            continue;
        tunnelCalls[i].answered = true;
        m_tunnelAnswers[i] = ms;
        m_tunnelGates[i]->cancel();
        return;
    }
}

void ScriptedRouteTester::recordTunnelCall(std::shared_ptr<CancelToken> cancel, const QString& gameId,
                                           const QString& exitId, const std::optional<QString>& viaId)
{
    tunnelCalls.append(TunnelCall{gameId, exitId, viaId, std::move(cancel), false});
}

QCoro::Task<bool> ScriptedRouteTester::probeUsable()
{
    if (probeAnswer)
        co_return *probeAnswer;
    // Copying the shared pointer keeps this gate alive for the whole wait.
    const auto gate = m_probeUsableGate;
    co_await gate->waitCancelled(60s);
    // With no answer set, including after the 60 s timeout, the probe counts as unusable.
    co_return m_probeUsableAnswer.value_or(false);
}

QCoro::Task<> ScriptedRouteTester::tryRoutesWithProbe(std::shared_ptr<CancelToken> cancel, QString gameId,
                                                      QList<ProbeRoute> routes, OnStart start, OnResult result)
{
    probeCalled = true;
    probeGameId = gameId;
    probeRoutes = routes;
    probeToken = cancel;
    onStart = start;
    onResult = result;
    const auto gate = m_probeGate;
    co_await gate->waitCancelled(60s);
    probeReturned = true;
}

QCoro::Task<std::optional<int>> ScriptedRouteTester::tryRouteWithTunnel(std::shared_ptr<CancelToken> cancel,
                                                                        QString gameId, QString exitId,
                                                                        std::optional<QString> viaId)
{
    recordTunnelCall(cancel, gameId, exitId, viaId);
    if (tunnelThrows) {
        // A throwing call still gets a gate and an empty answer so later calls keep matching
        // indexes, and it is marked answered so answerTunnel and releaseAll pass over it.
        tunnelCalls.last().answered = true;
        m_tunnelGates.append(CancelToken::make());
        m_tunnelAnswers.append(std::nullopt);
        throw std::runtime_error(tunnelThrows->toStdString());
    }
    const auto gate = CancelToken::make();
    m_tunnelGates.append(gate);
    m_tunnelAnswers.append(std::nullopt);
    const qsizetype index = tunnelCalls.size() - 1;
    co_await gate->waitCancelled(60s);
    // A call released by the timeout or by releaseAll returns no result.
    co_return m_tunnelAnswers.value(index);
}

void ScriptedRouteTester::releaseAll()
{
    endProbeTrial();
    // answerTunnel answers the oldest call first, so once the last call is answered every earlier
    // one is too.
    while (!tunnelCalls.isEmpty() && !tunnelCalls.last().answered)
        answerTunnel(std::nullopt);
}

}
