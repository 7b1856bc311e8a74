#pragma once
// A DNS resolver on a loopback port for tests: every query is recorded and handed to the
// test's answer function; no answer means silence.
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QUdpSocket>
#include <chrono>
#include <functional>
#include <optional>

namespace velmora::test {

class FakeDnsUpstream : public QObject
{
    Q_OBJECT
public:
    using Answer = std::function<std::optional<QByteArray>(const QByteArray& query)>;

    explicit FakeDnsUpstream(Answer answer = {});
    // Listening on the given address and port (a lease's name server, port 53, as root).
    FakeDnsUpstream(Answer answer, const QHostAddress& address, quint16 port);

    bool isListening() const { return m_socket.state() == QAbstractSocket::BoundState; }

    quint16 port() const { return m_socket.localPort(); }
    const QList<QByteArray>& queries() const { return m_queries; }
    void setAnswer(Answer answer) { m_answer = std::move(answer); }
    // Answers go out this long after the query arrived.
    void setDelay(std::chrono::milliseconds delay) { m_delay = delay; }
    // Sent before each answer, to the same asker (for example a datagram with another ID).
    void setNoiseBeforeAnswer(QByteArray noise) { m_noise = std::move(noise); }
    int answersSent() const { return m_answersSent; }

Q_SIGNALS:
    void queryReceived();

private:
    void readPending();

    QUdpSocket m_socket;
    Answer m_answer;
    std::chrono::milliseconds m_delay{0};
    QByteArray m_noise;
    QList<QByteArray> m_queries;
    int m_answersSent = 0;
};

// A free UDP port on 127.0.0.1 at the moment of the call.
quint16 freeUdpPort();

}
