/*
 * Adapts Qt's abstract HTTP server to the backend's own request and reply types. handleRequest
 * converts each request, counts it, and asks answer for a Reply. That Reply is either an immediate
 * ApiResponse or a PendingReply that calls back later, and both paths end in write through a
 * shared Delivery. answer applies the body limit, then at most one fault rule, then the router,
 * turning thrown errors into error bodies. The guarded listener created in start screens raw bytes
 * first and marks the sockets it has already answered.
 */
#include "http_frontend.h"

#include "api_failure.h"
#include "body_limits.h"
#include "fault_injector.h"
#include "guarded_tcp_server.h"
#include "request_log.h"
#include "request_tally.h"

#include <QElapsedTimer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QMetaEnum>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <memory>

namespace velmora::devserver {

namespace {

QString methodText(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get: return QStringLiteral("GET");
    case QHttpServerRequest::Method::Put: return QStringLiteral("PUT");
    case QHttpServerRequest::Method::Delete: return QStringLiteral("DELETE");
    case QHttpServerRequest::Method::Post: return QStringLiteral("POST");
    case QHttpServerRequest::Method::Head: return QStringLiteral("HEAD");
    case QHttpServerRequest::Method::Options: return QStringLiteral("OPTIONS");
    case QHttpServerRequest::Method::Patch: return QStringLiteral("PATCH");
    case QHttpServerRequest::Method::Connect: return QStringLiteral("CONNECT");
    case QHttpServerRequest::Method::Trace: return QStringLiteral("TRACE");
    default: return QStringLiteral("UNKNOWN");
    }
}

// Everything a late answer needs to reach its client, or to notice the client has gone.
struct Delivery {
    QHttpServerResponder responder;
    QPointer<QTcpSocket> socket;
    QString method;
    QString path;
    QElapsedTimer clock;
};

// Time is measured from when handleRequest started, so injected delays and held replies show in
// the log. If the socket was destroyed or disconnected, only the log lines are written.
void write(Delivery& delivery, const ApiResponse& response)
{
    const double elapsed = delivery.clock.nsecsElapsed() / 1e6;
    if (!delivery.socket || delivery.socket->state() != QAbstractSocket::ConnectedState) {
        RequestLog::request(delivery.method, delivery.path, response.status, elapsed);
        RequestLog::note(QStringLiteral("  (the client left before the answer)"));
        return;
    }
    const auto status = static_cast<QHttpServerResponder::StatusCode>(response.status);
    // A 204 is sent with no body or content type.
    QHttpServerResponse out = response.status == 204 ? QHttpServerResponse(status)
                                                     : QHttpServerResponse(response.contentType, response.body, status);
    for (const auto& [name, value] : response.headers)
        out.addHeader(name, value);
    out.write(std::move(delivery.responder));
    // Re-arms the head guard for the next request on a kept-alive connection. Without it, a later
    // request's announced length would not be checked before its body is buffered.
    GuardedTcpServer::expectNextRequest(delivery.socket);
    RequestLog::request(delivery.method, delivery.path, response.status, elapsed);
}

}

HttpFrontend::HttpFrontend(const Router& router, FaultInjector* faults, RequestTally* tally, QObject* parent)
    : QAbstractHttpServer(parent), m_router(router), m_faults(faults), m_tally(tally)
{
}

quint16 HttpFrontend::start(const QHostAddress& address, quint16 port)
{
    m_listener = new GuardedTcpServer(this);
    if (!m_listener->listen(address, port)) {
        RequestLog::warning(QStringLiteral("cannot listen on %1:%2: %3")
                                .arg(address.toString()).arg(port).arg(m_listener->errorString()));
        delete m_listener;
        m_listener = nullptr;
        return 0;
    }
    // bind hands the listener to the HTTP server only after listen succeeded.
    bind(m_listener);
    return m_listener->serverPort();
}

ApiRequest HttpFrontend::toApiRequest(const QHttpServerRequest& request)
{
    ApiRequest out;
    out.method = methodText(request.method());
    const QUrl url = request.url();
    // The fully encoded form keeps percent escapes as sent, so routes and fault paths compare
    // against the encoded path. An empty path becomes "/".
    out.path = url.path(QUrl::FullyEncoded);
    if (out.path.isEmpty())
        out.path = QStringLiteral("/");
    out.query = QUrlQuery(url);
    // Header names are lowercased so lookups need only one spelling.
    for (const auto& [name, value] : request.headers())
        out.headers.insert(name.toLower(), value);
    out.body = request.body();
    out.remote = request.remoteAddress();
    return out;
}

Reply HttpFrontend::answer(const ApiRequest& request, int* delayMs)
{
    // The parsed body is checked here too, before faults, so an oversized request never uses up a
    // fault rule.
    if (request.body.size() > bodyLimitFor(request.path))
        return ApiResponse::error(413, QStringLiteral("payload_too_large"),
                                  QStringLiteral("حجم درخواست بیشتر از حد مجاز است."));
    if (m_faults) {
        // A matching rule always uses one of its times. Its delay applies even when its status is
        // 0 and the router's real answer is sent.
        if (const auto fault = m_faults->take(request)) {
            *delayMs = fault->delayMs;
            if (fault->status > 0)
                return FaultInjector::responseFor(*fault);
        }
    }
    try {
        return m_router.dispatch(request);
    } catch (const ApiFailure& failure) {
        return failure.response();
    } catch (const std::exception& e) {
        RequestLog::warning(QStringLiteral("handler failed on %1 %2: %3")
                                .arg(request.method, request.path, QString::fromUtf8(e.what())));
    } catch (...) {
        RequestLog::warning(QStringLiteral("handler failed on %1 %2").arg(request.method, request.path));
    }
    return ApiResponse::error(500, QStringLiteral("internal_error"), QStringLiteral("خطای داخلی سرور."));
}

bool HttpFrontend::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    // The guard has already written its own answer on this socket, so nothing more is sent.
    if (GuardedTcpServer::isRefused(socket))
        return true;
    // Shared because the send callback may be copied into a timer or a pending reply's sink and
    // outlive this call. The responder is moved out when written.
    auto delivery = std::make_shared<Delivery>(Delivery{makeResponder(request, socket), socket, {}, {}, {}});
    delivery->clock.start();
    const ApiRequest apiRequest = toApiRequest(request);
    delivery->method = apiRequest.method;
    delivery->path = apiRequest.path;
    if (m_tally)
        m_tally->count(apiRequest);

    int delayMs = 0;
    Reply reply = answer(apiRequest, &delayMs);
    // Example: with delayMs 3000, an immediate reply is written three seconds from now, and a held
    // reply three seconds after it completes.
    auto send = [this, delivery, delayMs](ApiResponse response) {
        if (delayMs <= 0) {
            write(*delivery, response);
            return;
        }
        QTimer::singleShot(delayMs, this, [delivery, response] { write(*delivery, response); });
    };
    if (auto* now = std::get_if<ApiResponse>(&reply))
        send(std::move(*now));
    else
        std::get<std::shared_ptr<PendingReply>>(reply)->setSink(send);
    // Returning true tells the base class the request is handled, so missingHandler is not
    // reached.
    return true;
}

void HttpFrontend::missingHandler(const QHttpServerRequest&, QTcpSocket*)
{
    // Every request is handled in handleRequest; nothing reaches here.
}

}
