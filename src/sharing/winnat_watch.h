#pragma once
#include "sharing/winnat_session.h"

#include <QCoroTask>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>

namespace velmora {

class SharingValues;
class WatchedWinNatSharing;

// The process-wide watch of WinNAT sharing: every 15 seconds the NAT's health. The first
// `verified` is logged and kept; a missing address or NAT is set up again; a leak before
// any `verified` replaces WinNAT by the plain method; `pending` checks are counted until
// the first `verified`. Never two checks at once; stops itself at the first tick after the
// session is gone. Also remembers the last check failure that was logged.
class WinNatWatch : public QObject
{
    Q_OBJECT
public:
    static WinNatWatch& instance();
    explicit WinNatWatch(SharingValues& values, std::chrono::milliseconds period = std::chrono::seconds(15),
                         QObject* parent = nullptr);

    // Cancels a running watch and starts one that checks with `component`.
    void start(std::shared_ptr<WatchedWinNatSharing> component);
    void stop();
    // Another period for the ticks to come (tests shorten it).
    void setPeriod(std::chrono::milliseconds period) { m_timer.setInterval(period); }
    bool running() const { return m_timer.isActive(); }
    bool checking() const { return m_checking; }

    // One tick, as the timer runs it.
    QCoro::Task<> tick();

    // The text of the last check failure that was logged; identical failures in a row are
    // logged once.
    std::optional<QString> lastFailure;

private:
    QCoro::Task<> fallBack(std::shared_ptr<WatchedWinNatSharing> component);

    SharingValues& m_values;
    QTimer m_timer;
    std::shared_ptr<WatchedWinNatSharing> m_component;
    bool m_checking = false;
};

}
