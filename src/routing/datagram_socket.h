#pragma once
// A bound IPv4 UDP socket on the event loop: the name server's listeners and each relayed
// query's own upstream socket. Closed with the object.
#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>
#include <variant>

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
    ~DatagramSocket() override;

    QString localAddress() const { return m_localAddress; }
    // Stops reading and closes the socket now; later sends fail.
    void close();
    bool send(const QByteArray& datagram, const QHostAddress& to, quint16 port, QString* errorText = nullptr);
    // The next waiting datagram; none when nothing waits or the read failed (then the
    // system's description is in errorText).
    std::optional<Datagram> receive(QString* errorText = nullptr);

    class ReadableAwaiter;

Q_SIGNALS:
    // Datagrams are waiting.
    void readable();

private:
    DatagramSocket(std::intptr_t descriptor, QString localAddress);

    std::intptr_t m_descriptor;
    QString m_localAddress;
    // Watched through the thread's readiness hub where there is one, else by a notifier.
    QPointer<ReadinessHub> m_hub;
    quint64 m_hubTag = 0;
    QSocketNotifier* m_notifier = nullptr;
};

// co_await on it gives true once datagrams wait on the socket, false when the time runs
// out first. The coroutine resumes inside the read event itself rather than through a
// posted event, which saves an event-loop round per relayed query.
class DatagramSocket::ReadableAwaiter
{
public:
    ReadableAwaiter(DatagramSocket* socket, std::chrono::milliseconds limit);
    // Moved only before it is awaited (the coroutine machinery takes it by value).
    ReadableAwaiter(ReadableAwaiter&& other) noexcept;
    ReadableAwaiter& operator=(ReadableAwaiter&&) = delete;
    ~ReadableAwaiter();

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting);
    bool await_resume() const noexcept { return m_readable; }

private:
    void finish(bool readable);

    QPointer<DatagramSocket> m_socket;
    std::chrono::milliseconds m_limit;
    QTimer m_timer;
    QMetaObject::Connection m_readConnection;
    QMetaObject::Connection m_timerConnection;
    std::coroutine_handle<> m_waiting;
    bool m_readable = false;
};

}
