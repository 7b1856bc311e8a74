#pragma once
// An HTTP/1.1 server on 127.0.0.1 that answers every request with a huge JSON-looking body:
// either one of a stated length or an endless chunked one. The body is made as the client
// reads it, so the server itself holds at most a few hundred KiB; what it has sent is counted.
#include <QObject>
#include <QString>
#include <QTcpServer>

namespace velmora::test {

class FloodServer : public QObject
{
    Q_OBJECT
public:
    // `length` 0 means an endless chunked answer.
    explicit FloodServer(qint64 length, QObject* parent = nullptr);

    QString baseUrl() const;
    qint64 bytesSent() const { return m_sent; }

private:
    void onConnection();

    QTcpServer m_server;
    qint64 m_length;
    qint64 m_sent = 0;
};

}
