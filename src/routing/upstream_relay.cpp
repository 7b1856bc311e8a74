#include "routing/upstream_relay.h"

#include "app/log_line.h"
#include "routing/dns_message.h"
#include "routing/datagram_socket.h"
#include "routing/routing_logging.h"

#include <QRandomGenerator>

namespace velmora {

quint16 randomTransactionId()
{
    return quint16(QRandomGenerator::global()->bounded(65536));
}

QCoro::Task<std::optional<QByteArray>> awaitDatagramWithId(DatagramSocket* socket, quint16 id, QDeadlineTimer deadline)
{
    // The read notification is level-triggered: waiting first misses nothing and saves a
    // read that would find the socket empty.
    while (true) {
        const auto remaining = std::chrono::milliseconds(deadline.remainingTime());
        if (deadline.hasExpired() || remaining.count() <= 0)
            co_return std::nullopt;
        if (!co_await DatagramSocket::ReadableAwaiter(socket, remaining))
            co_return std::nullopt;
        while (std::optional<DatagramSocket::Datagram> datagram = socket->receive()) {
            if (dns::transactionId(datagram->data) == id)
                co_return std::move(datagram->data);
        }
    }
}

QCoro::Task<std::optional<QByteArray>> awaitAnswer(DatagramSocket* socket, QByteArray query, QHostAddress upstream,
                                                   quint16 port, QDeadlineTimer deadline)
{
    while (true) {
        const auto remaining = std::chrono::milliseconds(deadline.remainingTime());
        if (deadline.hasExpired() || remaining.count() <= 0)
            co_return std::nullopt;
        if (!co_await DatagramSocket::ReadableAwaiter(socket, remaining))
            co_return std::nullopt;
        while (std::optional<DatagramSocket::Datagram> datagram = socket->receive()) {
            // The socket is tied to the upstream; the sender is checked again all the same.
            if (datagram->port == port && datagram->sender.isEqual(upstream, QHostAddress::ConvertV4MappedToIPv4)
                && dns::answersQuery(datagram->data, query))
                co_return std::move(datagram->data);
        }
    }
}

QCoro::Task<RelayOutcome> relayQuery(QByteArray query, QHostAddress upstream, quint16 port,
                                     std::chrono::milliseconds limit)
{
    const QDeadlineTimer deadline(limit);
    auto bound = DatagramSocket::fresh();
    if (auto* failure = std::get_if<DatagramSocket::BindFailure>(&bound)) {
        logLine(lcRouting(), QStringLiteral("سوکت پرسوجو باز نشد: ") + failure->text);
        co_return RelayOutcome{};
    }
    const auto socket = std::move(std::get<std::unique_ptr<DatagramSocket>>(bound));
    QString error;
    // Tied to the upstream before anything is sent: another local program that learns the
    // port cannot slip an answer in.
    if (!socket->connectTo(upstream, port, &error)) {
        logLine(lcRouting(), QStringLiteral("سوکت پرسوجو باز نشد: ") + error);
        co_return RelayOutcome{};
    }
    const auto id = dns::transactionId(query);
    const bool sent = socket->send(query, upstream, port, &error);
    // A message too short to carry an ID cannot be matched by any answer.
    if (!sent || !id)
        co_return RelayOutcome{std::nullopt, sent};
    // Awaited apart: GCC mishandles a co_await inside the braces of the returned value.
    std::optional<QByteArray> answer = co_await awaitAnswer(socket.get(), query, upstream, port, deadline);
    co_return RelayOutcome{std::move(answer), true};
}

QCoro::Task<std::optional<QByteArray>> relayToUpstream(QByteArray query, QHostAddress upstream, quint16 port,
                                                       std::chrono::milliseconds limit)
{
    RelayOutcome outcome = co_await relayQuery(std::move(query), std::move(upstream), port, limit);
    co_return std::move(outcome.answer);
}

}
