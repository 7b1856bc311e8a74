#pragma once
#include <QTimer>
#include <chrono>

namespace velmora {
class WindowActivity;

// A WindowActivity hold for work that comes in bursts (connecting, route trials): taken at
// once when the work starts, let go a little after it ends, so back-to-back work keeps the
// window active without flickering the value.
class LingeringActivityHold
{
public:
    explicit LingeringActivityHold(WindowActivity& activity,
                                   std::chrono::milliseconds linger = std::chrono::seconds(2));
    ~LingeringActivityHold();
    LingeringActivityHold(const LingeringActivityHold&) = delete;
    LingeringActivityHold& operator=(const LingeringActivityHold&) = delete;

    // Busy: hold now (a pending release is called off). Idle: release after the linger.
    void setBusy(bool busy);
    // Lets go now, whatever is pending.
    void releaseNow();
    bool holding() const { return m_holding; }

private:
    WindowActivity& m_activity;
    QTimer m_release;
    bool m_holding = false;
};

}
