#include "routing/datagram_socket.h"

#include "platform/udp_socket.h"
#include "routing/readiness_hub.h"

#include <QSocketNotifier>

namespace velmora {

namespace {
constexpr std::size_t kLargestDatagram = 65535;
}

std::variant<std::unique_ptr<DatagramSocket>, DatagramSocket::BindFailure> DatagramSocket::bind(const QString& address,
                                                                                                  quint16 port)
{
    bool valid = false;
    const QHostAddress host(address);
    const quint32 ipv4 = host.toIPv4Address(&valid);
    if (!valid || host.protocol() != QAbstractSocket::IPv4Protocol)
        return BindFailure{std::nullopt, QStringLiteral("«%1» نشانی IPv4 نیست").arg(address)};
    const platform::UdpBindOutcome bound = platform::bindUdpIPv4(ipv4, port);
    if (bound.descriptor < 0)
        return BindFailure{bound.errorCode, QString::fromLocal8Bit(bound.errorText)};
    return std::unique_ptr<DatagramSocket>(new DatagramSocket(bound.descriptor, QHostAddress(ipv4).toString()));
}

DatagramSocket::DatagramSocket(std::intptr_t descriptor, QString localAddress)
    : m_descriptor(descriptor)
    , m_localAddress(std::move(localAddress))
{
    if (ReadinessHub* hub = ReadinessHub::forThisThread()) {
        if (const auto tag = hub->watch(descriptor, [this] { Q_EMIT readable(); })) {
            m_hub = hub;
            m_hubTag = *tag;
            return;
        }
    }
    m_notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &DatagramSocket::readable);
}

DatagramSocket::~DatagramSocket()
{
    close();
}

void DatagramSocket::close()
{
    if (m_descriptor < 0)
        return;
    // The watcher must let go of the descriptor before it is closed.
    if (m_hub)
        m_hub->unwatch(m_hubTag, m_descriptor);
    m_hub = nullptr;
    delete m_notifier;
    m_notifier = nullptr;
    platform::closeUdpSocket(m_descriptor);
    m_descriptor = -1;
}

bool DatagramSocket::send(const QByteArray& datagram, const QHostAddress& to, quint16 port, QString* errorText)
{
    if (m_descriptor < 0) {
        if (errorText)
            *errorText = QStringLiteral("socket closed");
        return false;
    }
    std::string error;
    if (platform::sendUdpIPv4(m_descriptor, datagram.constData(), std::size_t(datagram.size()), to.toIPv4Address(),
                              port, &error))
        return true;
    if (errorText)
        *errorText = QString::fromLocal8Bit(error);
    return false;
}

std::optional<DatagramSocket::Datagram> DatagramSocket::receive(QString* errorText)
{
    if (m_descriptor < 0)
        return std::nullopt;
    char buffer[kLargestDatagram];
    const platform::UdpReceipt receipt = platform::receiveUdp(m_descriptor, buffer, kLargestDatagram);
    if (receipt.size < 0) {
        if (receipt.errorCode != 0 && errorText)
            *errorText = QString::fromLocal8Bit(platform::socketErrorText(receipt.errorCode));
        return std::nullopt;
    }
    return Datagram{QByteArray(buffer, qsizetype(receipt.size)), QHostAddress(receipt.address), receipt.port};
}

DatagramSocket::ReadableAwaiter::ReadableAwaiter(DatagramSocket* socket, std::chrono::milliseconds limit)
    : m_socket(socket)
    , m_limit(limit)
{
    m_timer.setSingleShot(true);
}

DatagramSocket::ReadableAwaiter::ReadableAwaiter(ReadableAwaiter&& other) noexcept
    : ReadableAwaiter(other.m_socket, other.m_limit)
{
    Q_ASSERT(!other.m_waiting);
}

DatagramSocket::ReadableAwaiter::~ReadableAwaiter()
{
    QObject::disconnect(m_readConnection);
    QObject::disconnect(m_timerConnection);
}

void DatagramSocket::ReadableAwaiter::await_suspend(std::coroutine_handle<> waiting)
{
    m_waiting = waiting;
    // The timer belongs to the awaiter, so the time-out fires even if the socket is gone.
    m_timerConnection = QObject::connect(&m_timer, &QTimer::timeout, [this] { finish(false); });
    if (m_socket)
        m_readConnection = QObject::connect(m_socket, &DatagramSocket::readable, [this] { finish(true); });
    m_timer.start(m_limit);
}

void DatagramSocket::ReadableAwaiter::finish(bool readable)
{
    QObject::disconnect(m_readConnection);
    QObject::disconnect(m_timerConnection);
    m_timer.stop();
    m_readable = readable;
    // Resuming may end the coroutine and destroy this awaiter: nothing may follow.
    std::exchange(m_waiting, nullptr).resume();
}

}
