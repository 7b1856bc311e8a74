#pragma once
// A bound IPv4 UDP socket on the event loop: the name server's listeners and each relayed
// query's own upstream socket. Closed with the object.
#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

class QSocketNotifier;

namespace velmora {

class ReadinessHub;

class DatagramSocket : public QObject
{
    Q_OBJECT
public:
    struct BindFailure
    {
        std::optional<int> code; // the system's code, when the failure came from the system
        QString text;
    };
    struct Datagram
    {
        QByteArray data;
        QHostAddress sender;
        quint16 port = 0;
    };

    // Binds on the IPv4 address text and port; port 0 takes an ephemeral one.
    static std::variant<std::unique_ptr<DatagramSocket>, BindFailure> bind(const QString& address, quint16 port);
    // The same for an address in host byte order (0: any), without reading text.
    static std::variant<std::unique_ptr<DatagramSocket>, BindFailure> bind(quint32 address, quint16 port);
    // A socket of its own for one exchange, on any address: its port is chosen by the
    // system, at random, when it first sends. Opened ahead and closed afterwards off the
    // event loop where the thread's readiness hub keeps a reserve.
    static std::variant<std::unique_ptr<DatagramSocket>, BindFailure> fresh();
    // Has fresh sockets made ready before the first is asked for.
    static void prepareFresh();
    ~DatagramSocket() override;

    QString localAddress() const;
    // Stops reading and closes the socket now; later sends fail.
    void close();
    // While off, waiting datagrams stay with the system and `readable` is not emitted.
    void setReading(bool on);
    bool send(const QByteArray& datagram, const QHostAddress& to, quint16 port, QString* errorText = nullptr);
    // Takes datagrams from this peer only (the system drops the rest).
    bool connectTo(const QHostAddress& peer, quint16 port, QString* errorText = nullptr);
    // Sends with the others given in the same round of readiness reports, together at its
    // end (one system call where the system allows it), or now outside such a round. A
    // datagram the system refuses is dropped, unreported. Closing sends what waits.
    void sendSoon(const QByteArray& datagram, const QHostAddress& to, quint16 port);
    // The next waiting datagram; none when nothing waits or the read failed (then the
    // system's description is in errorText).
    std::optional<Datagram> receive(QString* errorText = nullptr);
    // Up to `most` waiting datagrams appended to `into`, read in batches (a burst of
    // queries costs a system call per batch, not per query); false when a read failed,
    // with the system's description in errorText.
    bool receiveMany(std::vector<Datagram>& into, int most, QString* errorText = nullptr);
    bool isOpen() const { return m_descriptor >= 0; }

    class ReadableAwaiter;

Q_SIGNALS:
    // Datagrams are waiting (not emitted while a ReadableAwaiter waits on the socket).
    void readable();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    DatagramSocket(std::intptr_t descriptor, quint32 localAddress);
    DatagramSocket(ReadinessHub* hub, std::intptr_t descriptor, quint64 hubTag);
    void reportReadable();
    void finishWait(bool readable);
    void flush();

    std::intptr_t m_descriptor;
    quint32 m_localAddress;
    // Watched through the thread's readiness hub where there is one, else by a notifier.
    QPointer<ReadinessHub> m_hub;
    quint64 m_hubTag = 0;
    QSocketNotifier* m_notifier = nullptr;
    bool m_reading = true;
    // From the hub's reserve: reported once per arming, closed by the hub.
    bool m_fresh = false;
    bool m_armed = true;
    std::unique_ptr<char[]> m_batchBuffer; // for receiveMany, made at its first use
    struct Outgoing
    {
        QByteArray data;
        quint32 address = 0;
        quint16 port = 0;
    };
    std::vector<Outgoing> m_outgoing; // for sendSoon, until the round ends
    // The coroutine waiting in a ReadableAwaiter, and its time limit.
    std::coroutine_handle<> m_waiting;
    int m_waitTimer = 0;
    bool m_waitReadable = false;
};

// co_await on it gives true once datagrams wait on the socket, false when the time runs
// out first. The coroutine resumes inside the read event itself rather than through a
// posted event, and the socket keeps the wait itself (no timer object, no connections):
// a relayed query pays for neither. The socket must outlive the wait, and one coroutine
// at a time waits on it.
class DatagramSocket::ReadableAwaiter
{
public:
    ReadableAwaiter(DatagramSocket* socket, std::chrono::milliseconds limit)
        : m_socket(socket)
        , m_limit(limit)
    {
    }

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting);
    bool await_resume() const noexcept { return m_socket->m_waitReadable; }

private:
    DatagramSocket* m_socket;
    std::chrono::milliseconds m_limit;
};

}
