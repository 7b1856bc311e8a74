/*
 * Sends one UDP probe at a time and times the reply. probe binds the socket on first use, writes
 * the payload (with ":" and the sequence number in echo mode), keeps a shared PendingReply and
 * waits for its settled signal. readReplies runs on the socket's readyRead, stamps the elapsed
 * time on the pending reply and emits settled. close marks the prober closed and wakes any waiting
 * probe. m_stopwatch is restarted by each probe and read by readReplies.
 */
#include "latency/udp_pinger.h"

#include <QCoroSignal>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QPointer>
#include <QUdpSocket>
#include <cmath>

namespace velmora {

// The probe waiting for its reply. Owned by the waiting probe as well, so the wait ends on
// its time limit even if the prober is gone meanwhile.
class UdpPinger::PendingReply : public QObject
{
    Q_OBJECT
public:
    QByteArray sent;
    std::optional<qint64> elapsedMicroseconds;
Q_SIGNALS:
    void settled();
};

UdpPayload UdpPayload::fromText(const std::optional<QString>& hex)
{
    static const QByteArray hexDigits = QByteArrayLiteral("0123456789abcdefABCDEF");
    if (hex && !hex->isEmpty() && hex->size() % 2 == 0) {
        const QByteArray latin = hex->toLatin1();
        // Any character outside the 22 hex digits rejects the text, and the default payload is
        // used with echo mode on.
        const bool allHex = hex->size() == latin.size()
                            && std::all_of(latin.begin(), latin.end(), [](char c) { return hexDigits.contains(c); });
        if (allHex)
            return {QByteArray::fromHex(latin), false};
    }
    return {kDefault, true};
}

UdpPinger::UdpPinger(QString host, quint16 port, const std::optional<QString>& payloadHex, QObject* parent)
    : QObject(parent)
    , m_host(std::move(host))
    , m_port(port)
    , m_payload(UdpPayload::fromText(payloadHex))
{
}

UdpPinger::~UdpPinger()
{
    close();
}

bool UdpPinger::ensureBound()
{
    if (m_socket)
        return true;
    auto* socket = new QUdpSocket(this);
    // The socket binds to any IPv4 address on a port the system picks. A failed bind leaves
    // m_socket null, so the next probe tries again.
    if (!socket->bind(QHostAddress(QHostAddress::AnyIPv4), 0)) {
        delete socket;
        return false;
    }
    connect(socket, &QUdpSocket::readyRead, this, &UdpPinger::readReplies);
    m_socket = socket;
    return true;
}

QCoro::Task<std::optional<int>> UdpPinger::probe(std::chrono::milliseconds timeLimit)
{
    // A second probe while one is pending gets none instead of replacing m_pending; replacing it
    // would let the first probe's reply complete the second.
    if (m_closed || m_pending || !ensureBound())
        co_return std::nullopt;

    ++m_sequence;
    auto pending = std::make_shared<PendingReply>();
    m_pending = pending;
    // Timing starts before the write, so the round trip includes the send.
    m_stopwatch.restart();
    QByteArray bytes = m_payload.bytes;
    if (m_payload.echo)
        bytes += ':' + QByteArray::number(m_sequence);
    pending->sent = bytes;

    QHostAddress address;
    // setAddress accepts only literal addresses, so a host name fails here. Clearing m_pending on
    // failure lets the next probe run.
    if (!address.setAddress(m_host) || m_socket->writeDatagram(bytes, address, m_port) != bytes.size()) {
        m_pending.reset();
        co_return std::nullopt;
    }

    // The QPointer shows whether the prober was destroyed during the wait, while the shared_ptr
    // keeps the PendingReply alive for this coroutine.
    QPointer<UdpPinger> self(this);
    if (!pending->elapsedMicroseconds)
        co_await qCoro(pending.get(), &PendingReply::settled, timeLimit);
    // m_pending is cleared only while it is still this probe's, since close may already have taken
    // it.
    if (self && m_pending == pending)
        m_pending.reset();
    if (!self || m_closed || !pending->elapsedMicroseconds)
        co_return std::nullopt;
    // The reply time is rounded to whole milliseconds with a floor of 1. For example, 1499 µs
    // gives 1 ms, 1500 µs gives 2 ms and 400 µs rounds to 0, which is raised to 1.
    co_return std::max(1, int(std::lround(double(*pending->elapsedMicroseconds) / 1000.0)));
}

void UdpPinger::readReplies()
{
    while (m_socket && m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket->receiveDatagram();
        // The time is read as each datagram is taken, before it is filtered, so queued datagrams
        // ahead of the real reply do not shift its time by their processing.
        const qint64 elapsed = m_stopwatch.nsecsElapsed() / 1000;
        // Datagrams that arrive with nothing pending, or after the probe has settled, are still
        // drained and then dropped.
        if (!m_pending || m_pending->elapsedMicroseconds)
            continue;
        QHostAddress target;
        if (!target.setAddress(m_host)
            || !datagram.senderAddress().isEqual(target, QHostAddress::ConvertV4MappedToIPv4)
            || datagram.senderPort() != m_port)
            continue;
        const QByteArray data = datagram.data();
        // Outside echo mode any datagram from the target's address and port completes the probe,
        // and m_lastReplyEchoed records whether it began with the payload.
        const bool echoed = data.startsWith(m_payload.bytes);
        if (m_payload.echo && echoed && data != m_pending->sent)
            continue; // the late echo of an earlier probe
        m_lastReplyEchoed = echoed;
        m_pending->elapsedMicroseconds = elapsed;
        Q_EMIT m_pending->settled();
    }
}

void UdpPinger::close()
{
    m_closed = true;
    if (m_socket) {
        // The socket is disconnected first so that readReplies no longer runs for it, and
        // deleteLater leaves the deletion to the event loop.
        m_socket->disconnect(this);
        m_socket->close();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    // m_pending is taken out before settled is emitted, so the woken probe finds m_closed set and
    // returns none.
    if (const auto pending = std::exchange(m_pending, nullptr))
        Q_EMIT pending->settled();
}

}

#include "udp_pinger.moc"
