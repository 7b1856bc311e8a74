#include "routing/upstream_relay.h"

#include "app/log_line.h"
#include "routing/dns_message.h"
#include "routing/routing_logging.h"

#include <QCoroSignal>
#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QRandomGenerator>
#include <QUdpSocket>
#include <memory>

namespace velmora {

quint16 randomTransactionId()
{
    return quint16(QRandomGenerator::global()->bounded(65536));
}

QCoro::Task<std::optional<QByteArray>> awaitDatagramWithId(QUdpSocket* socket, quint16 id, QDeadlineTimer deadline)
{
    while (true) {
        while (socket->hasPendingDatagrams()) {
            const QByteArray data = socket->receiveDatagram().data();
            if (dns::transactionId(data) == id)
                co_return data;
        }
        const auto remaining = std::chrono::milliseconds(deadline.remainingTime());
        if (deadline.hasExpired() || remaining.count() <= 0)
            co_return std::nullopt;
        const auto woke = co_await qCoro(socket, &QUdpSocket::readyRead, remaining);
        if (!woke && !socket->hasPendingDatagrams())
            co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QByteArray>> relayToUpstream(QByteArray query, QHostAddress upstream, quint16 port,
                                                       std::chrono::milliseconds limit)
{
    const QDeadlineTimer deadline(limit);
    auto socket = std::make_unique<QUdpSocket>();
    socket->setProxy(QNetworkProxy::NoProxy);
    if (!socket->bind(QHostAddress::AnyIPv4, 0)) {
        logLine(lcRouting(), QStringLiteral("سوکت پرسوجو باز نشد: ") + socket->errorString());
        co_return std::nullopt;
    }
    const auto id = dns::transactionId(query);
    const bool sent = socket->writeDatagram(query, upstream, port) == query.size();
    // A message too short to carry an ID cannot be matched by any answer.
    if (!sent || !id)
        co_return std::nullopt;
    co_return co_await awaitDatagramWithId(socket.get(), *id, deadline);
}

}
