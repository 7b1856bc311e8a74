/*
 * Serves an endless JSON array over HTTP on a loopback port from its own thread. The constructor
 * moves the object to that thread and builds the listener there, blocking until the port is known.
 * Each connection waits for a complete request head, then writes the headers and `{"items":[`.
 * After that it keeps appending copies of one game object, as a fixed-length body when length is
 * nonzero or as unending chunks when it is zero.
 */
#include "support/flood_server.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace velmora::test {

namespace {
// Blocks are at least 256 KiB, and writing pauses once 1 MiB is queued on a socket.
constexpr qint64 kBlock = 256 * 1024;
constexpr qint64 kHighWater = 1024 * 1024;
}

FloodServer::FloodServer(qint64 length) : m_length(length)
{
    m_thread.start();
    // The thread is started before the move, so the queued calls below run on m_thread. Because
    // they are blocking, the caller must not itself be on m_thread.
    moveToThread(&m_thread);
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The listener is created on the server thread with the object as parent, so its
            // connections live on that thread too.
            m_server = new QTcpServer(this);
            m_server->listen(QHostAddress::LocalHost);
            m_port = m_server->serverPort();
            connect(m_server, &QTcpServer::newConnection, this, &FloodServer::onConnection);
        },
        Qt::BlockingQueuedConnection);
}

FloodServer::~FloodServer()
{
    // The server and its sockets go on their own thread, before it stops.
    QMetaObject::invokeMethod(this, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

QString FloodServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

void FloodServer::onConnection()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        auto started = std::make_shared<bool>(false);
        auto left = std::make_shared<qint64>(m_length);
        auto request = std::make_shared<QByteArray>();
        const bool chunked = m_length == 0;
        // `{"items":[` and then the same game object without end.
        static const QByteArray element =
            R"({"id":"g","name":"Game","initial":"G","colorHex":"#fff","popular":true,"enabled":true,"sortOrder":1},)";
        // pump tops up the socket while less than kHighWater is pending. It runs again on each
        // bytesWritten, and does nothing until the response head has gone out.
        auto pump = [this, socket, started, left, chunked] {
            if (!*started)
                return;
            while (socket->bytesToWrite() < kHighWater && socket->state() == QAbstractSocket::ConnectedState) {
                QByteArray block;
                block.reserve(kBlock + element.size());
                // A block grows in whole elements until it reaches kBlock, so it can overshoot by
                // up to one element.
                while (block.size() < kBlock)
                    block += element;
                if (!chunked) {
                    if (*left <= 0)
                        return;
                    // With a length of 100, the first block is cut to 100 bytes and left drops to
                    // 0, so the next pass returns.
                    block.truncate(qMin<qint64>(block.size(), *left));
                    *left -= block.size();
                    socket->write(block);
                } else {
                    // Each chunk is its size in hex, CRLF, the data and CRLF. No terminating chunk
                    // is ever sent.
                    socket->write(QByteArray::number(block.size(), 16) + "\r\n" + block + "\r\n");
                }
                // m_sent counts body bytes only, without the chunk framing or the opening
                // `{"items":[`.
                m_sent += block.size();
            }
        };
        // Using the socket as context ties both handlers to it, so they stop when it is deleted
        // after disconnecting.
        connect(socket, &QTcpSocket::bytesWritten, socket, pump);
        connect(socket, &QTcpSocket::readyRead, socket, [socket, started, request, pump, chunked, this] {
            // The request may come in pieces; the answer starts once its head is complete.
            request->append(socket->readAll());
            if (*started || !request->contains("\r\n\r\n"))
                return;
            *started = true;
            QByteArray head = "HTTP/1.1 200 OK\r\ncontent-type: application/json; charset=utf-8\r\n";
            head += chunked ? QByteArray("transfer-encoding: chunked\r\n")
                            : "content-length: " + QByteArray::number(m_length + 10) + "\r\n";
            head += "\r\n";
            socket->write(head);
            const QByteArray start = "{\"items\":[";
            socket->write(chunked ? QByteArray::number(start.size(), 16) + "\r\n" + start + "\r\n" : start);
            pump();
        });
    }
}

}
