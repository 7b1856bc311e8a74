#include "latency/precise_sleep.h"

#include <QCoroTimer>
#include <QTimer>

namespace velmora {

QCoro::Task<> sleepPrecisely(std::chrono::microseconds duration)
{
    if (duration.count() <= 0)
        co_return;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    // Qt's timers count whole milliseconds: round up so a pace is never run early.
    timer.start(std::chrono::ceil<std::chrono::milliseconds>(duration));
    co_await timer;
}

}
