/*
 * Polls the neighbour table for a console on the current sharing network. start() ties sharing and
 * window-activity changes to reschedule. reschedule clears the value when nothing is shared;
 * otherwise it polls at once and restarts the repeating timer at the fast or slow period. poll
 * runs one read at a time and publishes a result only if the sharing is unchanged when the read
 * ends.
 */
#include "sharing/console_detector.h"

#include "app/window_activity.h"
#include "sharing/neighbour_list.h"
#include "sharing/sharing_components.h"
#include "sharing/sharing_values.h"

#include <QPointer>
#include <QQmlEngine>

namespace velmora {

ConsoleDetector& ConsoleDetector::instance()
{
    // The detector is created on first use and never deleted, so QML and C++ callers share one
    // object that lives until the process exits.
    static ConsoleDetector* detector = new ConsoleDetector(SharingComponents::forSystem().neighbours,
                                                           SharingValues::instance(), WindowActivity::instance());
    return *detector;
}

ConsoleDetector* ConsoleDetector::create(QQmlEngine*, QJSEngine*)
{
    ConsoleDetector* detector = &instance();
    // C++ ownership stops the QML engine from deleting the shared instance.
    QQmlEngine::setObjectOwnership(detector, QQmlEngine::CppOwnership);
    return detector;
}

ConsoleDetector::ConsoleDetector(NeighbourReader reader, SharingValues& values, WindowActivity& activity,
                                 std::chrono::milliseconds fastPeriod, std::chrono::milliseconds slowPeriod,
                                 QObject* parent)
    : QObject(parent)
    , m_reader(std::move(reader))
    , m_values(values)
    , m_activity(activity)
    , m_fastPeriod(fastPeriod)
    , m_slowPeriod(slowPeriod)
{
    connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
}

void ConsoleDetector::start()
{
    if (m_started)
        return;
    m_started = true;
    connect(&m_values, &SharingValues::currentSharingChanged, this, &ConsoleDetector::reschedule);
    connect(&m_activity, &WindowActivity::changed, this, &ConsoleDetector::reschedule);
    reschedule();
}

void ConsoleDetector::setFast(bool fast)
{
    if (fast == m_fast)
        return;
    m_fast = fast;
    if (m_started)
        reschedule();
}

void ConsoleDetector::reschedule()
{
    // Stopping first means no timer is left running when either early return is taken.
    m_timer.stop();
    if (!m_values.currentSharing()) {
        setValue(std::nullopt);
        return;
    }
    // While the window is not active nothing is polled and the value stays.
    if (!m_activity.value())
        return;
    poll();
    m_timer.start(m_fast ? m_fastPeriod : m_slowPeriod);
}

QCoro::Task<> ConsoleDetector::poll()
{
    const std::optional<SharingState> sharing = m_values.currentSharing();
    if (!sharing) {
        setValue(std::nullopt);
        co_return;
    }
    // While a read is in flight, further calls do nothing, so the reader is never running twice at
    // once.
    if (m_polling)
        co_return;
    m_polling = true;
    QPointer self(this);
    // 1-3. A failed read is an empty table.
    const QString gateway = sharing->direct ? QStringLiteral("10.66.0.1") : QStringLiteral("192.168.137.1");
    QList<DetectedConsole> neighbours;
    try {
        neighbours = co_await m_reader(gateway);
    } catch (...) {
        neighbours.clear();
    }
    // If the detector was destroyed during the read, this returns without touching any member.
    if (!self)
        co_return;
    m_polling = false;
    // 4. A result of a sharing that changed meanwhile is dropped.
    if (m_values.currentSharing() != sharing)
        co_return;
    const std::optional<QString> expected =
        sharing->settings ? std::optional<QString>(sharing->settings->address) : std::nullopt;
    // In hotspot mode, pick gets no expected address; otherwise it gets the address from the
    // sharing settings, when there are any.
    setValue(neighbourList::pick(neighbours, sharing->hotspot ? std::nullopt : expected));
}

void ConsoleDetector::setValue(std::optional<DetectedConsole> value)
{
    // An equal value emits nothing, so repeated polls that find the same neighbour do not notify
    // QML.
    if (value == m_value)
        return;
    m_value = std::move(value);
    Q_EMIT valueChanged();
}

}
