/*
 * Serves scripted HTTP/1.1 answers from a QTcpServer on loopback, on a port the system picks. Each
 * accepted socket keeps its own shared buffer. Every readyRead appends to that buffer, and
 * takeRequest() cuts off as many complete requests as it holds; each one is recorded and then
 * passed to serve(). serve() searches the rules newest first, falls back to m_fallback, and after
 * the rule's delay either sends nothing, aborts, or writes one response and closes.
 */
#include "support/http_stub.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace velmora::test {

namespace {
// Parses one complete request from the buffer; false while more bytes are needed.
bool takeRequest(QByteArray& buffer, StubRequest& out)
{
    // Headers end at the first blank line. Until it arrives nothing is taken, so a request split
    // over several reads waits in the buffer.
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return false;
    // Lines are split on '\n' only, so each keeps a trailing '\r', which trimmed() later removes
    // from the request line, header names and header values.
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    StubRequest request;
    // The request line "GET /a?b=1 HTTP/1.1" gives method "GET" and target "/a?b=1"; a missing
    // part becomes an empty array through value().
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.target = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // Lines with no colon, or starting with one, are skipped. A repeated header keeps its last
        // value, because insert() replaces the earlier one.
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    // A missing Content-Length counts as 0, so a request without a body is complete as soon as its
    // headers are.
    const qsizetype length = request.headers.value("content-length", "0").toLongLong();
    // Example: with headers ending at offset 100 and Content-Length 10, the request needs 114
    // bytes. With fewer, the buffer is left untouched and false is returned.
    if (buffer.size() < headerEnd + 4 + length)
        return false;
    request.body = buffer.mid(headerEnd + 4, length);
    // Removing exactly this request leaves any pipelined bytes of the next one at the front for
    // the next call; out is written only on success.
    buffer.remove(0, headerEnd + 4 + length);
    out = request;
    return true;
}
}

StubResponse StubResponse::json(int status, const QByteArray& body)
{
    StubResponse response;
    response.status = status;
    response.body = body;
    return response;
}

HttpStub::HttpStub(QObject* parent) : QObject(parent)
{
    // Port 0 lets the system choose a free port, which port() and baseUrl() then report.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, &HttpStub::onConnection);
}

QString HttpStub::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:") + QString::number(port());
}

void HttpStub::respond(const QByteArray& method, const QString& path, StubResponse response)
{
    m_rules.append({method, path, std::move(response)});
}

void HttpStub::onConnection()
{
    // Drains every pending connection in one signal, since several can queue before the signal is
    // handled.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            StubRequest request;
            // Each request is recorded before it is served, so requests() also lists requests
            // answered by a hang or a drop.
            while (takeRequest(*buffer, request)) {
                m_requests.append(request);
                serve(socket, request);
            }
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void HttpStub::serve(QTcpSocket* socket, const StubRequest& request)
{
    const QString target = QString::fromUtf8(request.target);
    const QString path = target.section(QLatin1Char('?'), 0, 0);
    // Starting from the fallback and scanning backwards means that, of two rules for the same
    // method and path, the later one wins.
    StubResponse response = m_fallback;
    for (auto it = m_rules.crbegin(); it != m_rules.crend(); ++it) {
        const bool withQuery = it->path.contains(QLatin1Char('?'));
        // A rule whose path holds '?' must match the full target; any other rule matches the path
        // with the query cut off, so "/a" also answers "/a?x=1".
        if (it->method == request.method && it->path == (withQuery ? target : path)) {
            response = it->response;
            break;
        }
    }
    if (response.hang)
        return;
    // The delay can outlast the connection; the guard turns the deferred answer into a no-op once
    // the socket has been deleted.
    QPointer<QTcpSocket> guarded(socket);
    QTimer::singleShot(response.delay, this, [guarded, response] {
        if (!guarded)
            return;
        if (response.dropConnection) {
            guarded->abort();
            return;
        }
        QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + " Stub\r\n";
        // A 204 gets no Content-Type, but Content-Length is written for every status, as 0 for an
        // empty body.
        if (response.status != 204 && !response.contentType.isEmpty())
            out += "Content-Type: " + response.contentType + "\r\n";
        for (const auto& [name, value] : response.headers)
            out += name + ": " + value + "\r\n";
        out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        out += "Connection: close\r\n\r\n";
        out += response.body;
        guarded->write(out);
        guarded->disconnectFromHost();
    });
}

}
