/*
 * Runs LinuxIcsSharing's examine and repair on a timer while plain cable sharing is what
 * SharingValues publishes. start swaps the component and restarts the timer, and each timeout
 * launches tick as a logged task. tick stops the watch when no plain adapter or component is left,
 * and it skips a tick while a check is still running. After the look, it repairs only if the watch
 * still exists and the same adapter is still published.
 */
#include "sharing/linux/plain_watch.h"

#include "app/logged_task.h"
#include "sharing/check_mark.h"
#include "sharing/linux/linux_ics_sharing.h"
#include "sharing/sharing_logging.h"
#include "sharing/sharing_values.h"

#include <QPointer>

namespace velmora {

namespace {
// The adapter of plain cable sharing when that is what is published.
std::optional<QString> plainAdapter(const std::optional<SharingState>& sharing)
{
    // Direct, WinNAT or hotspot sharing means another method is published, so no adapter is
    // returned.
    if (!sharing || sharing->direct || sharing->winnat || sharing->hotspot)
        return std::nullopt;
    return sharing->adapter;
}
}

PlainWatch& PlainWatch::instance()
{
    // Allocated once and never deleted, so the returned reference stays valid until the process
    // ends.
    static PlainWatch* watch = new PlainWatch(SharingValues::instance()); // for the whole run
    return *watch;
}

PlainWatch::PlainWatch(SharingValues& values, std::chrono::milliseconds period, QObject* parent)
    : QObject(parent)
    , m_values(values)
{
    m_timer.setInterval(period);
    connect(&m_timer, &QTimer::timeout, this, [this] { startLogged(tick(), lcSharing(), QStringLiteral("اشتراک — ")); });
}

void PlainWatch::start(std::shared_ptr<LinuxIcsSharing> component)
{
    // Stopping first makes the period count from this start.
    m_timer.stop();
    m_component = std::move(component);
    m_timer.start();
}

void PlainWatch::stop()
{
    m_timer.stop();
    m_component.reset();
}

QCoro::Task<> PlainWatch::tick()
{
    // 1.
    const std::optional<QString> adapter = plainAdapter(m_values.currentSharing());
    if (!adapter || !m_component) {
        stop();
        co_return;
    }
    // 2.
    if (m_checking)
        co_return;
    QPointer self(this);
    const CheckMark mark(self, m_checking);
    // A local copy keeps the component alive even if stop resets m_component during the look.
    const std::shared_ptr<LinuxIcsSharing> component = m_component;
    // 3. A look, then a repair only while the same sharing is still published.
    const PlainHealth health = co_await component->examine(*adapter);
    if (!self || plainAdapter(m_values.currentSharing()) != adapter)
        co_return;
    co_await component->repair(*adapter, health);
}

}
