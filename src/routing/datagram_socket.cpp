#include "routing/datagram_socket.h"

#include "platform/udp_socket.h"
#include "routing/readiness_hub.h"

#include <QSocketNotifier>
#include <QTimerEvent>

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
    return bind(ipv4, port);
}

std::variant<std::unique_ptr<DatagramSocket>, DatagramSocket::BindFailure> DatagramSocket::bind(quint32 address,
                                                                                                  quint16 port)
{
    const platform::UdpBindOutcome bound = platform::bindUdpIPv4(address, port);
    if (bound.descriptor < 0)
        return BindFailure{bound.errorCode, QString::fromLocal8Bit(bound.errorText)};
    return std::unique_ptr<DatagramSocket>(new DatagramSocket(bound.descriptor, address));
}

DatagramSocket::DatagramSocket(std::intptr_t descriptor, quint32 localAddress)
    : m_descriptor(descriptor)
    , m_localAddress(localAddress)
{
    if (ReadinessHub* hub = ReadinessHub::forThisThread()) {
        if (const auto tag = hub->watch(descriptor, [this] { reportReadable(); })) {
            m_hub = hub;
            m_hubTag = *tag;
            return;
        }
    }
    m_notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &DatagramSocket::reportReadable);
}

QString DatagramSocket::localAddress() const
{
    return QHostAddress(m_localAddress).toString();
}

void DatagramSocket::reportReadable()
{
    if (m_waiting)
        finishWait(true);
    else
        Q_EMIT readable();
}

DatagramSocket::~DatagramSocket()
{
    close();
}

void DatagramSocket::close()
{
    if (m_descriptor < 0)
        return;
    if (m_hub)
        m_hub->forget(m_hubTag);
    m_hub = nullptr;
    delete m_notifier;
    m_notifier = nullptr;
    platform::closeUdpSocket(m_descriptor);
    m_descriptor = -1;
}

void DatagramSocket::setReading(bool on)
{
    if (m_descriptor < 0 || on == m_reading)
        return;
    m_reading = on;
    if (m_hub)
        m_hub->setWatching(m_hubTag, m_descriptor, on);
    if (m_notifier)
        m_notifier->setEnabled(on);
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

void DatagramSocket::ReadableAwaiter::await_suspend(std::coroutine_handle<> waiting)
{
    Q_ASSERT(!m_socket->m_waiting);
    m_socket->m_waiting = waiting;
    m_socket->m_waitReadable = false;
    m_socket->m_waitTimer = m_socket->startTimer(m_limit, Qt::PreciseTimer);
}

void DatagramSocket::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_waitTimer && m_waiting)
        finishWait(false);
    else
        QObject::timerEvent(event);
}

void DatagramSocket::finishWait(bool readable)
{
    if (m_waitTimer)
        killTimer(m_waitTimer);
    m_waitTimer = 0;
    m_waitReadable = readable;
    // Resuming may end the coroutine and destroy this socket: nothing may follow.
    std::exchange(m_waiting, nullptr).resume();
}

}
