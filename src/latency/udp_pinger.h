#pragma once
#include <QByteArray>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

class QUdpSocket;

namespace velmora {

// What a UDP probe sends: the target's payload, or the default payload with echo mode.
struct UdpPayload
{
    static inline const QByteArray kDefault = QByteArrayLiteral("velmora-ping");

    QByteArray bytes;
    bool echo = false;

    // Hexadecimal byte pairs; empty, odd-length or non-hexadecimal text (or none) gives the
    // default payload, which the node's echo endpoint sends back unchanged.
    static UdpPayload fromText(const std::optional<QString>& hex);
};

// Probes one UDP target with a request and its reply, on a socket of its own (bound on the
// first probe, kept until close). In echo mode each probe carries ":" and a sequence number,
// and only the exact echo of the current probe completes it, so a late answer to an earlier
// probe never counts. At most one probe is pending at a time.
class UdpPinger : public QObject
{
    Q_OBJECT
public:
    UdpPinger(QString host, quint16 port, const std::optional<QString>& payloadHex, QObject* parent = nullptr);
    ~UdpPinger() override;

    // Round trip in whole milliseconds (at least 1); none on time-out, a host that is not a
    // literal address, a socket error, a closed prober or while another probe is pending.
    QCoro::Task<std::optional<int>> probe(std::chrono::milliseconds timeLimit = std::chrono::seconds(1));
    void close();

    const QByteArray& payload() const { return m_payload.bytes; }
    bool echoMode() const { return m_payload.echo; }
    // Whether the reply that completed the last answered probe began with the payload.
    std::optional<bool> lastReplyEchoed() const { return m_lastReplyEchoed; }
    bool isClosed() const { return m_closed; }
    bool isBound() const { return m_socket != nullptr; }
    quint64 sequence() const { return m_sequence; }

    class PendingReply;

private:
    bool ensureBound();
    void readReplies();

    QString m_host;
    quint16 m_port = 0;
    UdpPayload m_payload;
    QUdpSocket* m_socket = nullptr;
    quint64 m_sequence = 0;
    QElapsedTimer m_stopwatch;
    std::shared_ptr<PendingReply> m_pending;
    std::optional<bool> m_lastReplyEchoed;
    bool m_closed = false;
};

}
