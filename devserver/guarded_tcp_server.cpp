/*
 * Screens each connection's raw bytes before the HTTP parser reads them, keeping per-socket state
 * in dynamic properties. incomingConnection hooks readyRead so inspect runs ahead of the parser.
 * inspect peeks at the head without consuming it, then lets the request through, refuses it
 * outright, or switches the socket to drain mode. A draining socket has its announced bytes read
 * and discarded on each readyRead, then gets a 413 written by hand in answer. The HTTP front end
 * calls expectNextRequest after each answer, so the next request head on the connection is
 * screened too.
 */
#include "guarded_tcp_server.h"

#include "api_response.h"
#include "body_limits.h"
#include "request_log.h"

#include <QTcpSocket>
#include <QTimer>
#include <algorithm>

namespace velmora::devserver {

namespace {
constexpr char kAwaitingHead[] = "velmoraAwaitingHead";
constexpr char kRefused[] = "velmoraRefused";
constexpr char kDrainLeft[] = "velmoraDrainLeft";
constexpr char kDrainMethod[] = "velmoraDrainMethod";
constexpr char kDrainPath[] = "velmoraDrainPath";
// The peek takes 4 bytes more than the 32 KiB head limit, so a head of exactly that size still
// shows its blank-line terminator.
constexpr qsizetype kHeadLimit = 32 * 1024;
constexpr qint64 kDrainLimit = 64LL * 1024 * 1024;
// A drain that has not finished within 30 s aborts the socket instead of holding it open.
constexpr int kDrainDeadlineMs = 30000;

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 431: return "Request Header Fields Too Large";
    default: return "Error";
    }
}
}

void GuardedTcpServer::expectNextRequest(QTcpSocket* socket)
{
    if (socket)
        socket->setProperty(kAwaitingHead, true);
}

bool GuardedTcpServer::isRefused(const QTcpSocket* socket)
{
    return socket && socket->property(kRefused).toBool();
}

void GuardedTcpServer::incomingConnection(qintptr handle)
{
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(handle)) {
        delete socket;
        return;
    }
    socket->setProperty(kAwaitingHead, true);
    // Connected before the HTTP server's own slot, so it sees the bytes first.
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { inspect(socket); });
    addPendingConnection(socket);
}

void GuardedTcpServer::inspect(QTcpSocket* socket)
{
    if (isRefused(socket)) {
        drain(socket);
        return;
    }
    // Once a head has passed, later readyRead signals carry body bytes meant for the parser.
    if (!socket->property(kAwaitingHead).toBool())
        return;
    // Nothing is consumed here. Without the blank line, a head under the limit simply waits for
    // more data.
    const QByteArray head = socket->peek(kHeadLimit + 4);
    const qsizetype end = head.indexOf("\r\n\r\n");
    if (end < 0) {
        if (head.size() > kHeadLimit)
            refuse(socket, QStringLiteral("?"), QStringLiteral("?"), 431, QStringLiteral("header_too_large"),
                   QStringLiteral("سرآیند درخواست بیش از حد بزرگ است."));
        return;
    }
    // The query is cut off the target, so limits are looked up by path alone: "POST /upload?x=1
    // HTTP/1.1" gives method POST and path /upload.
    const QList<QByteArray> lines = head.left(end).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    const QString method = QString::fromLatin1(requestLine.value(0));
    QByteArray target = requestLine.value(1);
    if (const qsizetype question = target.indexOf('?'); question >= 0)
        target.truncate(question);
    const QString path = QString::fromLatin1(target);

    qint64 length = 0;
    bool chunked = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length") {
            bool ok = false;
            length = value.toLongLong(&ok);
            // An unreadable or negative Content-Length counts as 0, which lets the request through
            // to the parser.
            if (!ok || length < 0)
                length = 0;
        } else if (name == "transfer-encoding" && value.toLower().contains("chunked")) {
            chunked = true;
        }
    }
    if (chunked) {
        refuse(socket, method, path, 411, QStringLiteral("length_required"),
               QStringLiteral("بدنهی درخواست باید اندازهی مشخص (Content-Length) داشته باشد."));
        return;
    }
    // Example: a 5 MiB body on a path limited to 1 MiB is drained, while a 100 MiB one is over the
    // 64 MiB drain cap and is answered 413 at once.
    if (length > bodyLimitFor(path)) {
        if (length > kDrainLimit) {
            refuse(socket, method, path, 413, QStringLiteral("payload_too_large"),
                   QStringLiteral("حجم درخواست بیشتر از حد مجاز است."));
            return;
        }
        // Taken off the socket here, so the HTTP parser never sees this request at all.
        socket->setProperty(kRefused, true);
        // The head was only peeked, so the bytes to discard are the head, its 4-byte terminator
        // and the body. A terminator found at offset 300 with length 2000 leaves 2304.
        socket->setProperty(kDrainLeft, end + 4 + length);
        socket->setProperty(kDrainMethod, method);
        socket->setProperty(kDrainPath, path);
        QTimer::singleShot(kDrainDeadlineMs, socket, [socket] { socket->abort(); });
        drain(socket);
        return;
    }
    socket->setProperty(kAwaitingHead, false);
}

void GuardedTcpServer::drain(QTcpSocket* socket)
{
    qint64 left = socket->property(kDrainLeft).toLongLong();
    if (left <= 0) {
        socket->readAll();
        return;
    }
    // At most the remaining count is read. The extra readAll also drops anything after it, since
    // the connection closes after the 413.
    left -= socket->read(std::min<qint64>(left, socket->bytesAvailable())).size();
    socket->readAll();
    socket->setProperty(kDrainLeft, left);
    if (left <= 0)
        answer(socket, socket->property(kDrainMethod).toString(), socket->property(kDrainPath).toString(), 413,
               QStringLiteral("payload_too_large"), QStringLiteral("حجم درخواست بیشتر از حد مجاز است."));
}

void GuardedTcpServer::refuse(QTcpSocket* socket, const QString& method, const QString& path, int status,
                              const QString& code, const QString& message)
{
    // Marked refused before reading, so handleRequest and later readyRead signals ignore this
    // socket.
    socket->setProperty(kRefused, true);
    socket->readAll();
    answer(socket, method, path, status, code, message);
}

void GuardedTcpServer::answer(QTcpSocket* socket, const QString& method, const QString& path, int status,
                              const QString& code, const QString& message)
{
    const ApiResponse response = ApiResponse::error(status, code, message);
    // The reply is built by hand because the parser never sees this request. Connection: close and
    // disconnectFromHost end the exchange, and the log records 0 ms.
    QByteArray bytes = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    bytes += "Content-Type: " + response.contentType + "\r\n";
    bytes += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    bytes += "Connection: close\r\n\r\n";
    bytes += response.body;
    socket->write(bytes);
    socket->disconnectFromHost();
    RequestLog::request(method, path, status, 0.0);
}

}
