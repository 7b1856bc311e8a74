/*
 * Binds a UDP socket and, for each incoming datagram, records the query, emits queryReceived and
 * asks the answer function. A reply is written at once or after the set delay. When a noise
 * datagram is set, it goes out first.
 */
#include "support/fake_dns_upstream.h"

#include <QNetworkDatagram>
#include <QTimer>

namespace velmora::test {

FakeDnsUpstream::FakeDnsUpstream(Answer answer)
    : FakeDnsUpstream(std::move(answer), QHostAddress::LocalHost, 0)
{
}

FakeDnsUpstream::FakeDnsUpstream(Answer answer, const QHostAddress& address, quint16 port)
    : m_answer(std::move(answer))
{
    // A failed bind is not reported here; callers check isListening().
    m_socket.bind(address, port);
    connect(&m_socket, &QUdpSocket::readyRead, this, &FakeDnsUpstream::readPending);
}

void FakeDnsUpstream::readPending()
{
    while (m_socket.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket.receiveDatagram();
        m_queries.append(datagram.data());
        Q_EMIT queryReceived();
        const std::optional<QByteArray> answer = m_answer ? m_answer(datagram.data()) : std::nullopt;
        if (!answer)
            continue;
        const QHostAddress to = datagram.senderAddress();
        const quint16 port = quint16(datagram.senderPort());
        // The lambda copies the sender's address and port and the reply, so a delayed send still
        // reaches the right asker. answersSent rises only when the send actually runs.
        auto send = [this, to, port, reply = *answer] {
            if (!m_noise.isEmpty())
                m_socket.writeDatagram(m_noise, to, port);
            m_socket.writeDatagram(reply, to, port);
            ++m_answersSent;
        };
        if (m_delay.count() > 0)
            QTimer::singleShot(m_delay, this, send);
        else
            send();
    }
}

quint16 freeUdpPort()
{
    QUdpSocket probe;
    // Port 0 lets the system pick a port. The probe closes on return, so another socket could take
    // the port afterwards.
    probe.bind(QHostAddress::LocalHost, 0);
    return probe.localPort();
}

}
