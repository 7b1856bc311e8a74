/*
 * Serves each accepted local connection by collecting its bytes until the first blank line, then
 * recording that request and the time it arrived. It then schedules the scripted answer's chunks
 * on single-shot timers. One timer fires per chunk, plus one last timer that records when the
 * answer ended and closes the connection when asked to. A QPointer guards every timer against the
 * socket having been deleted in the meantime.
 */
#include "support/stand_in_control_server.h"

#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <memory>

namespace velmora::test {

StandInControlServer::StandInControlServer()
    : m_path(m_dir.filePath(QStringLiteral("velmora.sock")))
{
    m_clock.start();
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server.nextPendingConnection())
            serve(socket);
    });
}

void StandInControlServer::listen()
{
    m_server.listen(m_path);
}

void StandInControlServer::answerAlways(const QByteArray& reply)
{
    m_script = [reply](const QByteArray&) { return Answer{{reply}}; };
}

void StandInControlServer::serve(QLocalSocket* socket)
{
    auto request = std::make_shared<QByteArray>();
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, request] {
        // Once a request is complete, any later bytes on the same socket are ignored, so each
        // connection yields exactly one request and one answer.
        if (request->contains("\n\n"))
            return;
        *request += socket->readAll();
        if (!request->contains("\n\n"))
            return;
        m_requests << *request;
        m_arrivals << m_clock.elapsed();
        // Without a script, the answer has no chunks, but its end is still recorded and the socket
        // is closed after delayMs.
        const Answer answer = m_script ? m_script(*request) : Answer{};
        QPointer<QLocalSocket> guarded(socket);
        // The loop runs chunks.size()+1 times, and the extra pass is the end marker. With two
        // chunks, a delay of 0 and a gap of 40, the chunks go out at 0 and 40 ms and the end comes
        // at 80 ms.
        for (qsizetype i = 0; i <= answer.chunks.size(); ++i) {
            QTimer::singleShot(answer.delayMs + int(i) * answer.gapMs, this, [=, this] {
                if (!guarded)
                    return;
                if (i < answer.chunks.size()) {
                    guarded->write(answer.chunks.at(i));
                    guarded->flush();
                    return;
                }
                m_answered << m_clock.elapsed();
                if (answer.close)
                    guarded->disconnectFromServer();
            });
        }
    });
}

}
