#pragma once
#include "api_request.h"
#include "router.h"

#include <QAbstractHttpServer>
#include <QHostAddress>

namespace velmora::devserver {

class FaultInjector;
class GuardedTcpServer;
class RequestTally;

// The HTTP side of the development backend: turns each request into an ApiRequest, applies
// the body limit and any requested fault, dispatches it through the router, writes the answer
// (now, or when a held answer completes) and logs one line per request; with a tally, counts
// every request that arrives. A handler that throws
// never takes the server down: the client gets an error body instead.
class HttpFrontend : public QAbstractHttpServer {
    Q_OBJECT
public:
    HttpFrontend(const Router& router, FaultInjector* faults, RequestTally* tally = nullptr, QObject* parent = nullptr);

    // Listens on the address and port (0: any free port); returns the port, 0 on failure.
    quint16 start(const QHostAddress& address, quint16 port);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    static ApiRequest toApiRequest(const QHttpServerRequest& request);
    Reply answer(const ApiRequest& request, int* delayMs);

    const Router& m_router;
    FaultInjector* m_faults;
    RequestTally* m_tally;
    GuardedTcpServer* m_listener = nullptr;
};

}
