#pragma once
#include "latency/route_tester.h"

#include <QPointer>

namespace velmora {

class ConnectionController;

// The route-trial calls of a live connection. The connection may end with its login while
// a trial runs; from then on nothing is usable and every route answers none.
class ControllerRouteTester : public RouteTester
{
public:
    explicit ControllerRouteTester(ConnectionController* controller);

    QCoro::Task<bool> probeUsable() override;
    QCoro::Task<> tryRoutesWithProbe(std::shared_ptr<CancelToken> cancel, QString gameId, QList<ProbeRoute> routes,
                                     OnStart onStart, OnResult onResult) override;
    QCoro::Task<std::optional<int>> tryRouteWithTunnel(std::shared_ptr<CancelToken> cancel, QString gameId,
                                                       QString exitId, std::optional<QString> viaId) override;

private:
    QPointer<ConnectionController> m_controller;
};

}
