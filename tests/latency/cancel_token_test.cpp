/*
 * Checks CancelToken and the awaitUnlessCancelled race. A token's cancel emits its signal once.
 * waitCancelled ends with true on cancel, and with false at its limit or when the token is
 * deleted. The race gives the task's value, an empty optional on cancel or on its limit, or a
 * plain await without a token. Each coroutine is driven to its end by test::runTask, whose own
 * optional is checked before the inner result is read.
 */
#include "latency/cancel_token.h"
#include "support/coro_test.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

// A task that ends after a chosen delay, so each race can be set to finish before or after the
// cancel or limit.
QCoro::Task<int> valueAfter(std::chrono::milliseconds delay, int value)
{
    co_await QCoro::sleepFor(delay);
    co_return value;
}

}

class CancelTokenTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cancelIsOneShot()
    {
        CancelToken token;
        QSignalSpy spy(&token, &CancelToken::cancelled);
        QVERIFY(!token.isCancelled());
        token.cancel();
        // The second cancel must not emit again; the spy count of one proves cancel is one-shot.
        token.cancel();
        QVERIFY(token.isCancelled());
        QCOMPARE(spy.count(), 1);
    }

    void waitEndsWhenCancelled()
    {
        auto token = CancelToken::make();
        // token.get() is the timer's context object, so the callback is dropped if the token is
        // gone first. The cancel comes at 30 ms into a 5 s wait, so an elapsed time under a second
        // shows the wait ended on the cancel, not on its limit.
        QTimer::singleShot(30ms, token.get(), [token] { token->cancel(); });
        QElapsedTimer clock;
        clock.start();
        const auto cancelled = test::runTask(token->waitCancelled(5s));
        QVERIFY(cancelled);
        QVERIFY(*cancelled);
        QVERIFY(clock.elapsed() < 1000);
        // An already cancelled token answers at once.
        QCOMPARE(test::runTask(token->waitCancelled(5s)), std::optional<bool>(true));
    }

    void waitEndsAtItsLimitOtherwise()
    {
        CancelToken token;
        const auto cancelled = test::runTask(token.waitCancelled(40ms));
        QVERIFY(cancelled);
        QVERIFY(!*cancelled);
    }

    void waitSurvivesTheTokenGoingAway()
    {
        auto* token = new CancelToken;
        // The token is deleted while its 100 ms wait is pending; the test expects the wait to end
        // with false rather than crash.
        QTimer::singleShot(20ms, [token] { delete token; });
        const auto cancelled = test::runTask(token->waitCancelled(100ms));
        QVERIFY(cancelled);
        QVERIFY(!*cancelled);
    }

    void raceGivesTheValueWhenTheTaskEndsFirst()
    {
        auto token = CancelToken::make();
        // runTask's optional wraps the race's own optional<int>; the 10 ms task beats the absent
        // cancel, so the inner value is 7.
        const auto result = test::runTask(awaitUnlessCancelled(token, valueAfter(10ms, 7)));
        QVERIFY(result);
        QCOMPARE(*result, std::optional<int>(7));
    }

    void raceStopsWaitingOnCancel()
    {
        auto token = CancelToken::make();
        QTimer::singleShot(20ms, token.get(), [token] { token->cancel(); });
        QElapsedTimer clock;
        clock.start();
        const auto result = test::runTask(awaitUnlessCancelled(token, valueAfter(600ms, 7)));
        QVERIFY(result);
        // An empty inner optional marks the cancel. Under 400 ms against a 600 ms task shows the
        // race did not wait for it.
        QCOMPARE(*result, std::optional<int>());
        QVERIFY(clock.elapsed() < 400);
        // The abandoned task ends on its own later without harm.
        QTest::qWait(700);
    }

    void raceGivesUpAtItsLimit()
    {
        QElapsedTimer clock;
        clock.start();
        const auto result = test::runTask(awaitUnlessCancelled<int>(nullptr, valueAfter(600ms, 7), 50ms));
        QVERIFY(result);
        QCOMPARE(*result, std::optional<int>());
        QVERIFY(clock.elapsed() < 400);
        QTest::qWait(700);
    }

    void raceWithoutTokenJustAwaits()
    {
        // Without a token or limit the race only awaits the task, giving its 3.
        const auto result = test::runTask(awaitUnlessCancelled<int>(nullptr, valueAfter(1ms, 3)));
        QVERIFY(result);
        QCOMPARE(*result, std::optional<int>(3));
    }
};

QTEST_GUILESS_MAIN(CancelTokenTest)
#include "cancel_token_test.moc"
