/*
 * Runs a timer-driven health check of the direct console adapter and redoes its set-up when the
 * adapter's address went away. start swaps in the component and restarts the timer, and each
 * timeout launches tick as a logged task. tick stops the watch once there is no session or no
 * component, skips while m_checking shows an earlier check still pending, and acts only if the
 * session is unchanged after the check.
 */
#include "sharing/direct_watch.h"

#include "app/logged_task.h"
#include "sharing/check_mark.h"
#include "sharing/routed_direct_sharing.h"
#include "sharing/sharing_error.h"
#include "sharing/sharing_logging.h"
#include "sharing/sharing_values.h"

#include <QPointer>

namespace velmora {

DirectWatch& DirectWatch::instance()
{
    // Allocated once and never deleted, so every timer-started tick can refer to it for the whole
    // run.
    static DirectWatch* watch = new DirectWatch(SharingValues::instance()); // for the whole run
    return *watch;
}

DirectWatch::DirectWatch(SharingValues& values, std::chrono::milliseconds period, QObject* parent)
    : QObject(parent)
    , m_values(values)
{
    m_timer.setInterval(period);
    connect(&m_timer, &QTimer::timeout, this,
            [this] { startLogged(tick(), lcSharing(), QStringLiteral("اشتراک مستقیم — ")); });
}

void DirectWatch::start(std::shared_ptr<RoutedDirectSharing> component)
{
    // Stopping before the swap keeps a timeout from firing between the two steps with the old
    // component.
    m_timer.stop();
    m_component = std::move(component);
    m_timer.start();
}

void DirectWatch::stop()
{
    m_timer.stop();
    m_component.reset();
}

QCoro::Task<> DirectWatch::tick()
{
    // 1.
    const std::optional<DirectSession> session = m_values.currentDirect();
    if (!session || !m_component) {
        stop();
        co_return;
    }
    // 2.
    if (m_checking)
        co_return;
    QPointer self(this);
    const CheckMark mark(self, m_checking);
    const std::shared_ptr<RoutedDirectSharing> component = m_component;
    // 3.
    const RoutedHealth health = co_await component->checkHealth(session->adapter);
    // Compared again after the await, so a stop or a reattach that replaced the session meanwhile
    // cancels the set-up.
    if (!self || health != RoutedHealth::needsEnable || m_values.currentDirect() != session)
        co_return;
    // 4-5. The session keeps its first snapshot; a failure waits for the next tick.
    component->log(QStringLiteral("نشانی از روی ") + session->adapter + QStringLiteral(" رفته بود؛ دوباره"));
    try {
        // A SharingError is dropped here; the next tick checks health and tries again.
        co_await component->setUp(session->adapter, session->allocation);
    } catch (const SharingError&) {
    }
}

}
