/*
 * Answers each datagram by sending it back to its sender after the delay taken from the
 * conditions. The conditions are read anew for every datagram, so a change applies to the next
 * one. Two counters record what arrived and what went back.
 */
#include "node_echo_endpoint.h"

#include "secure_random.h"

#include <QNetworkDatagram>
#include <QPointer>
#include <QTimer>
#include <algorithm>

namespace velmora::devserver {

NodeEchoEndpoint::NodeEchoEndpoint(ConditionSource conditions, QObject* parent)
    : QObject(parent), m_conditions(std::move(conditions)), m_socket(this)
{
    connect(&m_socket, &QUdpSocket::readyRead, this, &NodeEchoEndpoint::readPending);
}

quint16 NodeEchoEndpoint::bind(const QHostAddress& address)
{
    if (!m_socket.bind(address, 0))
        return 0;
    return m_socket.localPort();
}

void NodeEchoEndpoint::readPending()
{
    while (m_socket.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket.receiveDatagram();
        if (!datagram.isValid())
            continue;
        // Counts every valid datagram, including those later dropped for blocking or loss.
        ++m_received;
        const NodeConditions conditions = m_conditions();
        if (conditions.blocked)
            continue;
        if (conditions.lossPercent > 0 && secureRandom::unit() * 100.0 < conditions.lossPercent)
            continue;
        int delay = conditions.delayMs;
        // below(2j+1) gives 0 … 2j, and subtracting j centres it. With delay 50 and jitter 10 the
        // delay is 40 … 60. With delay 5 and jitter 10 it can go negative, and the next line
        // clamps it to 0.
        if (conditions.jitterMs > 0)
            delay += int(secureRandom::below(quint32(2 * conditions.jitterMs + 1))) - conditions.jitterMs;
        delay = std::max(0, delay);
        const QByteArray data = datagram.data();
        const QHostAddress sender = datagram.senderAddress();
        const quint16 senderPort = quint16(datagram.senderPort());
        QTimer::singleShot(delay, Qt::PreciseTimer, this, [this, data, sender, senderPort] {
            // Only sends the socket accepted are counted as answered.
            if (m_socket.writeDatagram(data, sender, senderPort) >= 0)
                ++m_answered;
        });
    }
}

}
