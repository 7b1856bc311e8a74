/*
 * Wraps a platform IPv4 UDP descriptor as a QObject whose readiness comes either from the thread's
 * ReadinessHub or from a QSocketNotifier. Each report goes through reportReadable, which resumes a
 * coroutine waiting in a ReadableAwaiter or else emits readable. Sockets from fresh() belong to
 * the hub's reserve: they report once per arming, are rearmed before each wait, and go back to the
 * hub to be closed. sendSoon queues datagrams that flush sends together at the end of the hub's
 * round.
 */
#include "routing/datagram_socket.h"

#include "platform/udp_socket.h"
#include "routing/readiness_hub.h"

#include <QSocketNotifier>
#include <QTimerEvent>

namespace velmora {

namespace {
// receive puts a buffer of this size on the stack, and receiveMany gives each of its kBatch slots
// this size.
constexpr std::size_t kLargestDatagram = 65535;
// Datagrams read by one call of receiveMany. Each has room for the largest one; the pages
// of the buffer that small datagrams never reach are never given memory.
constexpr int kBatch = 16;
}

std::variant<std::unique_ptr<DatagramSocket>, DatagramSocket::BindFailure> DatagramSocket::bind(const QString& address,
                                                                                                  quint16 port)
{
    bool valid = false;
    const QHostAddress host(address);
    const quint32 ipv4 = host.toIPv4Address(&valid);
    // Both tests are needed: the conversion also succeeds for an IPv6 address that maps an IPv4
    // one.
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

std::variant<std::unique_ptr<DatagramSocket>, DatagramSocket::BindFailure> DatagramSocket::fresh()
{
    if (ReadinessHub* hub = ReadinessHub::forThisThread()) {
        // The socket's object is made first so that the hub can call it; the hub hands
        // over the descriptor and tag only when it has a socket.
        std::unique_ptr<DatagramSocket> socket(new DatagramSocket(hub, -1, 0));
        DatagramSocket* reader = socket.get();
        if (const auto taken = hub->takeFresh([reader] { reader->reportReadable(); })) {
            socket->m_descriptor = taken->descriptor;
            socket->m_hubTag = taken->tag;
            return socket;
        }
    }
    // Reached when there is no hub on this thread or takeFresh gave nothing. It falls back to an
    // ordinary socket on any address with an ephemeral port.
    return bind(quint32(0), 0);
}

void DatagramSocket::prepareFresh()
{
    if (ReadinessHub* hub = ReadinessHub::forThisThread())
        hub->prepareFresh();
}

// A fresh socket records no local address and gets no notifier, because the hub reports its
// readiness.
DatagramSocket::DatagramSocket(ReadinessHub* hub, std::intptr_t descriptor, quint64 hubTag)
    : m_descriptor(descriptor)
    , m_localAddress(0)
    , m_hub(hub)
    , m_hubTag(hubTag)
    , m_fresh(true)
{
}

DatagramSocket::DatagramSocket(std::intptr_t descriptor, quint32 localAddress)
    : m_descriptor(descriptor)
    , m_localAddress(localAddress)
{
    // Watching goes to the hub when the thread has one and it accepts the descriptor. Otherwise a
    // child notifier watches, and it is deleted in close or with this object.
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

// Clearing m_armed records that a fresh socket's single report has been used up.
void DatagramSocket::reportReadable()
{
    m_armed = false;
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
    // A negative descriptor means the socket is already closed, so repeated calls do nothing.
    // Queued sendSoon datagrams are flushed while the descriptor is still open.
    if (m_descriptor < 0)
        return;
    flush();
    // A fresh socket is handed back to the hub, which closes it. The notifier and platform close
    // below are only for the other sockets.
    if (m_hub && m_fresh) {
        m_hub->closeFresh(m_hubTag, m_descriptor);
        m_hub = nullptr;
        m_descriptor = -1;
        return;
    }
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

bool DatagramSocket::connectTo(const QHostAddress& peer, quint16 port, QString* errorText)
{
    if (m_descriptor < 0) {
        if (errorText)
            *errorText = QStringLiteral("socket closed");
        return false;
    }
    std::string error;
    if (platform::connectUdpIPv4(m_descriptor, peer.toIPv4Address(), port, &error))
        return true;
    if (errorText)
        *errorText = QString::fromLocal8Bit(error);
    return false;
}

void DatagramSocket::sendSoon(const QByteArray& datagram, const QHostAddress& to, quint16 port)
{
    if (m_descriptor < 0)
        return;
    // Only the first queued datagram schedules a flush; later ones go out with it. The QPointer
    // lets that flush skip a socket deleted before the round ends, whose close has already
    // flushed.
    const bool first = m_outgoing.empty();
    m_outgoing.push_back(Outgoing{datagram, to.toIPv4Address(), port});
    if (!first)
        return;
    QPointer<DatagramSocket> self(this);
    if (!m_hub || !m_hub->runAfterRound([self] {
            if (self)
                self->flush();
        }))
        flush();
}

void DatagramSocket::flush()
{
    if (m_outgoing.empty())
        return;
    // These entries point into the queued QByteArrays, so the queue is cleared only after the
    // send. It is cleared even when the socket is closed, which drops what waited.
    std::vector<platform::UdpOutgoing> datagrams;
    datagrams.reserve(m_outgoing.size());
    for (const Outgoing& outgoing : m_outgoing)
        datagrams.push_back({outgoing.data.constData(), std::size_t(outgoing.data.size()), outgoing.address, outgoing.port});
    if (m_descriptor >= 0)
        platform::sendUdpManyIPv4(m_descriptor, datagrams.data(), int(datagrams.size()));
    m_outgoing.clear();
}

std::optional<DatagramSocket::Datagram> DatagramSocket::receive(QString* errorText)
{
    if (m_descriptor < 0)
        return std::nullopt;
    char buffer[kLargestDatagram];
    const platform::UdpReceipt receipt = platform::receiveUdp(m_descriptor, buffer, kLargestDatagram);
    // A negative size with error code 0 means an empty socket rather than a failure, and errorText
    // is left as it was.
    if (receipt.size < 0) {
        if (receipt.errorCode != 0 && errorText)
            *errorText = QString::fromLocal8Bit(platform::socketErrorText(receipt.errorCode));
        return std::nullopt;
    }
    return Datagram{QByteArray(buffer, qsizetype(receipt.size)), QHostAddress(receipt.address), receipt.port};
}

bool DatagramSocket::receiveMany(std::vector<Datagram>& into, int most, QString* errorText)
{
    if (!m_batchBuffer)
        m_batchBuffer.reset(new char[kBatch * kLargestDatagram]);
    platform::UdpReceipt receipts[kBatch];
    while (most > 0 && m_descriptor >= 0) {
        const int count = platform::receiveUdpMany(m_descriptor, m_batchBuffer.get(), kLargestDatagram, receipts,
                                                   std::min(most, kBatch));
        // Nothing was read. Error code 0 in the first receipt means the socket is empty; any other
        // code is a failed read.
        if (count == 0) {
            if (receipts[0].errorCode == 0)
                return true;
            if (errorText)
                *errorText = QString::fromLocal8Bit(platform::socketErrorText(receipts[0].errorCode));
            return false;
        }
        for (int i = 0; i < count; ++i) {
            const char* data = m_batchBuffer.get() + std::size_t(i) * kLargestDatagram;
            into.push_back(Datagram{QByteArray(data, qsizetype(receipts[i].size)), QHostAddress(receipts[i].address),
                                    receipts[i].port});
        }
        // Example with most 40: a full batch of 16 leaves 24, and 16 < min(40, 16) is false, so
        // reading goes on. A batch of 5 would leave 35, and 5 < 16 ends it. At most 10, a batch of
        // 10 leaves 0 and the loop stops.
        most -= count;
        // A short batch emptied the socket: one more read would only find that out again.
        if (count < std::min(most + count, kBatch))
            return true;
    }
    return true;
}

void DatagramSocket::ReadableAwaiter::await_suspend(std::coroutine_handle<> waiting)
{
    Q_ASSERT(!m_socket->m_waiting);
    // A fresh socket was reported once already: what was waiting then has been read.
    if (m_socket->m_fresh && !m_socket->m_armed && m_socket->m_hub)
        m_socket->m_armed = m_socket->m_hub->rearm(m_socket->m_hubTag, m_socket->m_descriptor);
    m_socket->m_waiting = waiting;
    // finishWait sets the result. timerEvent uses the stored timer id to tell this wait's timeout
    // from other timers.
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
    // The timer is killed so a late timeout cannot resume a second time. The result is stored
    // first because await_resume reads it during resume.
    if (m_waitTimer)
        killTimer(m_waitTimer);
    m_waitTimer = 0;
    m_waitReadable = readable;
    // Resuming may end the coroutine and destroy this socket: nothing may follow.
    std::exchange(m_waiting, nullptr).resume();
}

}
