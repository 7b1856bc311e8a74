/*
 * Keeps WindowActivity raised while busy and lowers it only after a quiet linger interval. Raise
 * and lower each run once per hold, whatever the number of busy calls.
 */
#include "app/lingering_activity_hold.h"

#include "app/window_activity.h"

namespace velmora {

LingeringActivityHold::LingeringActivityHold(WindowActivity& activity, std::chrono::milliseconds linger)
    : m_activity(activity)
{
    m_release.setSingleShot(true);
    m_release.setInterval(linger);
    QObject::connect(&m_release, &QTimer::timeout, [this] { releaseNow(); });
}

LingeringActivityHold::~LingeringActivityHold()
{
    // Destruction lowers a held activity at once instead of waiting for the timer.
    releaseNow();
}

void LingeringActivityHold::setBusy(bool busy)
{
    if (busy) {
        m_release.stop();
        if (!m_holding) {
            m_holding = true;
            m_activity.raise();
        }
        return;
    }
    // Going idle starts the timer only once. Being busy again before it fires cancels the release,
    // so a short gap keeps the hold.
    if (m_holding && !m_release.isActive())
        m_release.start();
}

void LingeringActivityHold::releaseNow()
{
    m_release.stop();
    if (!m_holding)
        return;
    m_holding = false;
    m_activity.lower();
}

}
