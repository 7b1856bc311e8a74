#pragma once
#include <QByteArray>
#include <QCoroTask>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <chrono>
#include <optional>

namespace velmora {

class DatagramSocket;

struct RelayOutcome
{
    std::optional<QByteArray> answer;
    // The query left for the upstream; without it, no answer says nothing about the upstream.
    bool sent = false;
};

// Sends one query to the upstream resolver from a fresh socket tied to it and waits for
// the upstream's answer to it: from the upstream's address and port, with the query's
// transaction ID and question. Time-out, a send error or a socket that cannot be opened
// give no answer; the socket is closed in every case.
QCoro::Task<RelayOutcome> relayQuery(QByteArray query, QHostAddress upstream, quint16 port,
                                     std::chrono::milliseconds limit);
// The same, answer only.
QCoro::Task<std::optional<QByteArray>> relayToUpstream(QByteArray query, QHostAddress upstream, quint16 port,
                                                       std::chrono::milliseconds limit);

// Waits on the socket until a datagram whose first two bytes are the ID arrives (other
// datagrams are read and dropped), or until the deadline passes.
QCoro::Task<std::optional<QByteArray>> awaitDatagramWithId(DatagramSocket* socket, quint16 id, QDeadlineTimer deadline);

// A fresh 16-bit transaction ID.
quint16 randomTransactionId();

}
