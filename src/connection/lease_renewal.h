#pragma once
#include "api/api_error.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>

namespace velmora {

// Keeps a live connection's lease: renews it every period, counted from the start. A renewal
// that does not reach the backend, or meets a server error (5xx), is tried again at the next
// tick; any other refusal from the backend ends the renewal and is handed to `onRefused`,
// which takes the connection down.
class LeaseRenewal : public QObject
{
    Q_OBJECT
public:
    using Renew = std::function<QCoro::Task<QDateTime>(QString leaseId)>;
    using Refused = std::function<void(const ApiError& error)>;

    LeaseRenewal(Renew renew, Refused onRefused, QObject* parent = nullptr);

    // Replaces any earlier renewal. `stillHeld` is asked before each renewal and again when
    // its answer arrives; a lease no longer held is left alone.
    void start(QString leaseId, std::chrono::milliseconds period, std::function<bool()> stillHeld);
    void stop();
    bool isRunning() const { return m_timer.isActive(); }

private:
    QCoro::Task<> tick();

    Renew m_renew;
    Refused m_onRefused;
    QTimer m_timer;
    QString m_leaseId;
    std::function<bool()> m_stillHeld;
    quint64 m_run = 0;
};

}
