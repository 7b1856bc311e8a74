#pragma once
// Running coroutines in tests: QVERIFY returns from a plain function, so inside a
// coroutine use the CO_ checks, which record the failure and co_return.
#include <QCoroTask>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <optional>

namespace velmora::test {

// Runs the task in an event loop; fails the test and returns none if it does not end
// within the limit or throws.
template <typename T>
std::optional<T> runTask(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    QEventLoop loop;
    std::optional<T> result;
    bool finished = false;
    QString error;
    auto wrapper = [&](QCoro::Task<T> inner) -> QCoro::Task<> {
        try {
            result.emplace(co_await std::move(inner));
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        } catch (...) {
            error = QStringLiteral("unknown exception");
        }
        finished = true;
        loop.quit();
    };
    auto running = wrapper(std::move(task));
    if (!finished) {
        QTimer::singleShot(limit, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!finished)
        QTest::qFail("task did not finish within the time limit", __FILE__, __LINE__);
    else if (!error.isEmpty())
        QTest::qFail(qPrintable(QStringLiteral("task threw: ") + error), __FILE__, __LINE__);
    return result;
}

// For Task<>: true when it ended in time without throwing.
bool runVoidTask(QCoro::Task<> task, std::chrono::milliseconds limit = std::chrono::seconds(10));

// Runs the task and returns the text of what it threw, or none when it did not throw.
template <typename E, typename T>
std::optional<E> runTaskExpectingThrow(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    std::optional<E> caught;
    auto wrapper = [&](QCoro::Task<T> inner) -> QCoro::Task<> {
        try {
            co_await std::move(inner);
        } catch (const E& e) {
            caught.emplace(e);
        }
    };
    runVoidTask(wrapper(std::move(task)), limit);
    return caught;
}

// Spins the event loop until the predicate holds or the limit passes.
bool waitUntil(const std::function<bool()>& predicate, std::chrono::milliseconds limit = std::chrono::seconds(5));

}

#define CO_VERIFY(cond)                                                                            \
    do {                                                                                           \
        if (!QTest::qVerify(static_cast<bool>(cond), #cond, "", __FILE__, __LINE__))               \
            co_return;                                                                             \
    } while (false)

#define CO_COMPARE(actual, expected)                                                               \
    do {                                                                                           \
        if (!QTest::qCompare(actual, expected, #actual, #expected, __FILE__, __LINE__))            \
            co_return;                                                                             \
    } while (false)
