#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

namespace velmora::test {

// A TCP relay on loopback in front of a server. Stopping it makes the server unreachable
// at the relay's port (connections refused, open ones cut) while the server keeps its
// state; starting it again listens on the same port.
class LoopbackRelay : public QObject
{
public:
    explicit LoopbackRelay(quint16 targetPort, QObject* parent = nullptr);
    ~LoopbackRelay() override;

    bool start();
    void stop();
    quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>"
    QString baseUrl() const;

private:
    void relay(QTcpSocket* client);

    quint16 m_targetPort;
    quint16 m_port = 0;
    QTcpServer* m_server = nullptr;
};

}
