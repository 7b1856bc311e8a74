/*
 * Holds the non-template helpers: runVoidTask gives a Task<> a bool result so that runTask can
 * drive it, and waitUntil polls a predicate while pumping events.
 */
#include "support/coro_test.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace velmora::test {

bool runVoidTask(QCoro::Task<> task, std::chrono::milliseconds limit)
{
    auto wrapped = [](QCoro::Task<> inner) -> QCoro::Task<bool> {
        co_await std::move(inner);
        co_return true;
    };
    // A timeout or throw, which runTask has already failed the test for, becomes false.
    return runTask(wrapped(std::move(task)), limit).value_or(false);
}

bool waitUntil(const std::function<bool()>& predicate, std::chrono::milliseconds limit)
{
    QElapsedTimer timer;
    timer.start();
    // The predicate is tested before the limit, so a condition that is already true returns at
    // once.
    while (!predicate()) {
        if (timer.elapsed() > limit.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qSleep(2);
    }
    return true;
}

}
