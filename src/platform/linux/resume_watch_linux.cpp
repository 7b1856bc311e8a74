/*
 * Reports when the computer wakes from sleep. start prefers the login manager's PrepareForSleep
 * signal on the system bus. When that service is missing or the connection fails, it falls back to
 * a timer. The timer compares the boot clock with the monotonic clock every two seconds and
 * signals when the gap between them has grown.
 */
#include "platform/resume_watch.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QTimer>
#include <ctime>

namespace velmora::platform {

namespace {

const QString kLogin = QStringLiteral("org.freedesktop.login1");

// The login manager says before sleeping (true) and after waking (false).
class LogindResumeWatch : public ResumeWatch
{
    Q_OBJECT
public:
    bool listen()
    {
        QDBusConnection bus = QDBusConnection::systemBus();
        // Without a system bus or a registered login manager, listen fails and start uses the
        // clock watch instead.
        if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(kLogin))
            return false;
        return bus.connect(kLogin, QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"),
                           QStringLiteral("PrepareForSleep"), this, SLOT(onPrepareForSleep(bool)));
    }

private Q_SLOTS:
    void onPrepareForSleep(bool goingToSleep)
    {
        if (!goingToSleep)
            Q_EMIT resumed();
    }
};

qint64 suspendedMs()
{
    // The boot clock counts the time asleep, the monotonic one does not.
    timespec boot{};
    timespec monotonic{};
    ::clock_gettime(CLOCK_BOOTTIME, &boot);
    ::clock_gettime(CLOCK_MONOTONIC, &monotonic);
    // The nanosecond difference may be negative. Example: boot 10.2 s and monotonic 9.9 s give
    // 1000 + (-700) = 300 ms.
    return (qint64(boot.tv_sec) - qint64(monotonic.tv_sec)) * 1000 + (boot.tv_nsec - monotonic.tv_nsec) / 1000000;
}

// Without a login manager: the gap between the two clocks grows only while the system sleeps.
class ClockResumeWatch : public ResumeWatch
{
public:
    static constexpr int kCheckMs = 2000;
    // The threshold is below the check interval, yet far above the drift an awake system shows
    // between the two clocks.
    static constexpr qint64 kJumpMs = 1500;

    ClockResumeWatch()
        : m_asleep(suspendedMs())
    {
        // Coarse timing is enough because only jumps over 1.5 s matter.
        m_timer.setTimerType(Qt::VeryCoarseTimer);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 asleep = suspendedMs();
            // Example: a gap moving from 300 to 5300 ms grows by 5000, which exceeds 1500, so
            // resumed is emitted once.
            const bool slept = asleep - m_asleep > kJumpMs;
            m_asleep = asleep;
            if (slept)
                Q_EMIT resumed();
        });
        m_timer.start(kCheckMs);
    }

private:
    QTimer m_timer;
    qint64 m_asleep = 0;
};

}

std::unique_ptr<ResumeWatch> ResumeWatch::start()
{
    auto logind = std::make_unique<LogindResumeWatch>();
    if (logind->listen())
        return logind;
    return std::make_unique<ClockResumeWatch>();
}

}

#include "resume_watch_linux.moc"
