#pragma once
// An HTTP/1.1 server on 127.0.0.1 that answers every request with a huge JSON-looking body:
// either one of a stated length or an endless chunked one. The body is made as the client
// reads it, so the server itself holds at most a few hundred KiB; what it has sent is counted.
// It serves from a thread of its own: on the client's thread it would starve the client and
// the client's cut would come late for reasons of the test, not of the client.
#include <QObject>
#include <QString>
#include <QThread>

#include <atomic>

class QTcpServer;

namespace velmora::test {

class FloodServer : public QObject
{
    Q_OBJECT
public:
    // `length` 0 means an endless chunked answer.
    explicit FloodServer(qint64 length);
    ~FloodServer() override;

    QString baseUrl() const;
    qint64 bytesSent() const { return m_sent.load(); }

private:
    void onConnection();

    QThread m_thread;
    QTcpServer* m_server = nullptr; // lives on m_thread
    quint16 m_port = 0;
    const qint64 m_length;
    std::atomic<qint64> m_sent{0};
};

}
