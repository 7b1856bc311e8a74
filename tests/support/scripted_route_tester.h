#pragma once
// A stand-in for the connection's route-trial calls that answers only when the test says
// so, recording every call, so a trial can be stopped or closed at any point and results
// can arrive in any order.
#include "latency/cancel_token.h"
#include "latency/route_tester.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace velmora::test {

class ScriptedRouteTester : public RouteTester
{
public:
    struct TunnelCall
    {
        QString gameId;
        QString exitId;
        std::optional<QString> viaId;
        std::shared_ptr<CancelToken> token;
        bool answered = false;
    };

    // probeUsable answers this at once; without one it waits for answerProbeUsable().
    std::optional<bool> probeAnswer = true;
    void answerProbeUsable(bool usable);

    // The probe trial: what it was given; it returns when endProbeTrial() is called.
    bool probeCalled = false;
    QString probeGameId;
    QList<ProbeRoute> probeRoutes;
    std::shared_ptr<CancelToken> probeToken;
    OnStart onStart;
    OnResult onResult;
    bool probeReturned = false;
    void endProbeTrial();

    // The tunnel trial: every call in order; the oldest unanswered one returns on answerTunnel().
    QList<TunnelCall> tunnelCalls;
    void answerTunnel(std::optional<int> ms);
    // Lets every trial still waiting here return (no result for the rest), so a test can end.
    void releaseAll();
    // When set, a tunnel call throws this text instead of waiting.
    std::optional<QString> tunnelThrows;

    QCoro::Task<bool> probeUsable() override;
    QCoro::Task<> tryRoutesWithProbe(std::shared_ptr<CancelToken> cancel, QString gameId, QList<ProbeRoute> routes,
                                     OnStart onStart, OnResult onResult) override;
    QCoro::Task<std::optional<int>> tryRouteWithTunnel(std::shared_ptr<CancelToken> cancel, QString gameId,
                                                       QString exitId, std::optional<QString> viaId) override;

private:
    void recordTunnelCall(std::shared_ptr<CancelToken> cancel, const QString& gameId, const QString& exitId,
                          const std::optional<QString>& viaId);

    // Each wait is a one-shot latch opened by the test.
    std::shared_ptr<CancelToken> m_probeUsableGate = CancelToken::make();
    std::optional<bool> m_probeUsableAnswer;
    std::shared_ptr<CancelToken> m_probeGate = CancelToken::make();
    QList<std::shared_ptr<CancelToken>> m_tunnelGates;
    QList<std::optional<int>> m_tunnelAnswers;
};

}
