#include "node_echo_endpoint.h"

#include "secure_random.h"

#include <QNetworkDatagram>
#include <QPointer>
#include <QTimer>
#include <algorithm>

namespace velmora::devserver {

namespace {
constexpr int kMaxSources = 64;

// The source of the IPv4 packet inside an engine datagram ("VMEC", a 4-byte token, the packet).
QString innerSource(const QByteArray& data)
{
    if (data.size() < 8 + 20 || !data.startsWith("VMEC") || (quint8(data.at(8)) >> 4) != 4)
        return QString();
    const auto byte = [&](int i) { return QString::number(quint8(data.at(8 + 12 + i))); };
    return byte(0) + QLatin1Char('.') + byte(1) + QLatin1Char('.') + byte(2) + QLatin1Char('.') + byte(3);
}
}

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
        ++m_received;
        const QString source = innerSource(datagram.data());
        if (!source.isEmpty() && !m_sources.contains(source) && m_sources.size() < kMaxSources)
            m_sources.append(source);
        const NodeConditions conditions = m_conditions();
        if (conditions.blocked)
            continue;
        if (conditions.lossPercent > 0 && secureRandom::unit() * 100.0 < conditions.lossPercent)
            continue;
        int delay = conditions.delayMs;
        if (conditions.jitterMs > 0)
            delay += int(secureRandom::below(quint32(2 * conditions.jitterMs + 1))) - conditions.jitterMs;
        delay = std::max(0, delay);
        const QByteArray data = datagram.data();
        const QHostAddress sender = datagram.senderAddress();
        const quint16 senderPort = quint16(datagram.senderPort());
        QTimer::singleShot(delay, Qt::PreciseTimer, this, [this, data, sender, senderPort] {
            if (m_socket.writeDatagram(data, sender, senderPort) >= 0)
                ++m_answered;
        });
    }
}

}
