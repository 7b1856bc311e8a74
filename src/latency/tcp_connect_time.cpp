#include "latency/tcp_connect_time.h"

#include <QCoroSignal>
#include <QElapsedTimer>
#include <QTcpSocket>

namespace velmora {

namespace {

// Fires once when the connection is open or has failed; remembers it, since a failure can
// be reported before anyone awaits the signal.
class ConnectOutcome : public QObject
{
    Q_OBJECT
public:
    explicit ConnectOutcome(QTcpSocket& socket)
    {
        stopwatch.start();
        connect(&socket, &QTcpSocket::connected, this, [this] { settle(true); });
        connect(&socket, &QTcpSocket::errorOccurred, this, [this] { settle(false); });
    }
    QElapsedTimer stopwatch;
    std::optional<bool> outcome;
    qint64 elapsed = 0; // read when the connection opened, not when the waiter resumed
Q_SIGNALS:
    void settled();
private:
    void settle(bool connected)
    {
        if (outcome)
            return;
        elapsed = stopwatch.elapsed();
        outcome = connected;
        Q_EMIT settled();
    }
};

}

QCoro::Task<std::optional<int>> tcpConnectTime(QString host, quint16 port, std::chrono::milliseconds timeLimit)
{
    try {
        QTcpSocket socket;
        ConnectOutcome outcome(socket);
        socket.connectToHost(host, port);
        if (!outcome.outcome)
            co_await qCoro(&outcome, &ConnectOutcome::settled, timeLimit);
        socket.abort();
        if (!outcome.outcome.value_or(false))
            co_return std::nullopt;
        co_return int(outcome.elapsed);
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<int>> tcpConnectSample(QString host, quint16 port, std::chrono::milliseconds timeLimit)
{
    const std::optional<int> elapsed = co_await tcpConnectTime(std::move(host), port, timeLimit);
    if (!elapsed)
        co_return std::nullopt;
    co_return std::max(1, *elapsed);
}

}

#include "tcp_connect_time.moc"
