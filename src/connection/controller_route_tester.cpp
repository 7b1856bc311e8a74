/*
 * Passes route trial calls on to a connection controller that may be destroyed with its login
 * during a trial. Each call first copies the guarded pointer into its coroutine frame and checks
 * it. With no controller, probeUsable answers false, tryRouteWithTunnel answers none, and
 * tryRoutesWithProbe reports none for every route, so callers waiting on per-route results still
 * get one per route.
 */
#include "connection/controller_route_tester.h"

#include "latency/cancel_token.h"
#include "connection/connection_controller.h"

namespace velmora {

ControllerRouteTester::ControllerRouteTester(ConnectionController* controller) : m_controller(controller) {}

QCoro::Task<bool> ControllerRouteTester::probeUsable()
{
    // The local copy is what is tested and called, so the member is not read again.
    QPointer<ConnectionController> controller = m_controller;
    if (!controller)
        co_return false;
    co_return co_await controller->probeUsable();
}

QCoro::Task<> ControllerRouteTester::tryRoutesWithProbe(std::shared_ptr<CancelToken> cancel, QString gameId,
                                                        QList<ProbeRoute> routes, OnStart onStart, OnResult onResult)
{
    QPointer<ConnectionController> controller = m_controller;
    if (!controller) {
        // A null onResult ends the loop at once; otherwise three routes give onResult(0), (1) and
        // (2), each with none. onStart is never called here.
        for (int i = 0; onResult && i < routes.size(); ++i)
            onResult(i, std::nullopt);
        co_return;
    }
    co_await controller->tryRoutesWithProbe(std::move(cancel), std::move(gameId), std::move(routes),
                                            std::move(onStart), std::move(onResult));
}

QCoro::Task<std::optional<int>> ControllerRouteTester::tryRouteWithTunnel(std::shared_ptr<CancelToken> cancel,
                                                                          QString gameId, QString exitId,
                                                                          std::optional<QString> viaId)
{
    QPointer<ConnectionController> controller = m_controller;
    if (!controller)
        co_return std::nullopt;
    co_return co_await controller->tryRouteWithTunnel(std::move(cancel), std::move(gameId), std::move(exitId),
                                                      std::move(viaId));
}

}
