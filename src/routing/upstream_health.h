#pragma once
// Whether the name server's upstream resolver still answers: the relayed queries it left
// unanswered, the moment to give up on it, and, after a give-up, a harmless question asked
// every period until it answers again.
#include <QCoroTask>
#include <QHostAddress>
#include <QObject>
#include <chrono>
#include <functional>
#include <optional>

namespace velmora {

class UpstreamHealth : public QObject
{
    Q_OBJECT
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    UpstreamHealth(QHostAddress upstream, quint16 port, std::chrono::milliseconds relayLimit,
                   std::chrono::milliseconds checkPeriod, Clock now, QObject* parent = nullptr);

    // A forwarded query was answered: the run of failures is over.
    void noteAnswer();
    // A forwarded query went unanswered. True at the moment the run reaches the give-up
    // (4 failures in a row over at least 5 seconds), once until reset.
    bool noteFailure();
    // Live routing starts again: no failures, no give-up.
    void reset();

    int failures() const { return m_failures; }
    bool gaveUp() const { return m_gaveUp; }

    // Asks the upstream every check period; true once it answers, false when this object
    // is gone or stop() was called first.
    QCoro::Task<bool> waitUntilAnswering();
    void stop() { m_stopped = true; }

private:
    QHostAddress m_upstream;
    quint16 m_port;
    std::chrono::milliseconds m_relayLimit;
    std::chrono::milliseconds m_checkPeriod;
    Clock m_now;
    int m_failures = 0;
    std::optional<std::chrono::steady_clock::time_point> m_firstFailure;
    bool m_gaveUp = false;
    bool m_stopped = false;
};

}
