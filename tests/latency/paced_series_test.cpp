/*
 * Tests for pacedSeries, a coroutine that calls a ProbeOnce a set number of times on a fixed
 * schedule and folds the answers into a PingReading. An answer with a value becomes a sample, and
 * an empty answer is an attempt without one. The cancel check is consulted before each step, so a
 * stop ends the series early and still returns the reading gathered so far.
 */
#include "latency/paced_series.h"
#include "support/coro_test.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QTest>

using namespace velmora;
using namespace std::chrono_literals;

class PacedSeriesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void stepsKeepTheirPaceFromTheFirstStep()
    {
        // Each probe takes 30 ms; the pace is measured from the start, so probes do not
        // push later steps back.
        QElapsedTimer clock;
        clock.start();
        QList<qint64> startedAt;
        // The probe records its start on the test's clock, so the start times can be compared with
        // the schedule.
        ProbeOnce probe = [&]() -> QCoro::Task<std::optional<int>> {
            startedAt.append(clock.elapsed());
            co_await QCoro::sleepFor(30ms);
            co_return 30;
        };
        // The empty braces mean no cancel check; 100 ms is the pace, and 50 ms is the wait before
        // the first step.
        const auto reading = test::runTask(pacedSeries(probe, 4, {}, 100ms, 50ms));
        QVERIFY(reading);
        QCOMPARE(reading->attempts(), 4);
        QCOMPARE(reading->samples(), (QList<int>{30, 30, 30, 30}));
        QCOMPARE(startedAt.size(), 4);
        for (int j = 0; j < 4; ++j) {
            // Step 2 is due at 50 + 200 = 250 ms and must start before 290; gaps that each added
            // the 30 ms probe time would push it to 310.
            const qint64 due = 50 + 100 * j;
            QVERIFY2(startedAt[j] >= due && startedAt[j] < due + 40,
                     qPrintable(QStringLiteral("step %1 began at %2 ms").arg(j).arg(startedAt[j])));
        }
    }

    void lostProbesAreAttemptsWithoutSamples()
    {
        int calls = 0;
        ProbeOnce probe = [&]() -> QCoro::Task<std::optional<int>> {
            ++calls;
            // Calls 1 and 3 answer 5 and call 2 answers nothing, giving 3 attempts with two
            // samples.
            co_return calls % 2 ? std::optional<int>(5) : std::nullopt;
        };
        const auto reading = test::runTask(pacedSeries(probe, 3, {}, 1ms));
        QVERIFY(reading);
        QCOMPARE(reading->text(), QStringLiteral("PingReading(attempts: 3, samples: [5, 5], implausible: 0)"));
    }

    void cancellationDuringAWaitStopsBeforeTheNextProbe()
    {
        int calls = 0;
        bool stop = false;
        ProbeOnce probe = [&]() -> QCoro::Task<std::optional<int>> {
            if (++calls == 2)
                stop = true; // becomes true while the series waits for step 3
            co_return 9;
        };
        // The cancel lambda reads stop by reference, so the change made inside the second probe is
        // seen at the check before step 3.
        const auto reading = test::runTask(pacedSeries(probe, 5, [&] { return stop; }, 20ms));
        QVERIFY(reading);
        QCOMPARE(calls, 2);
        QCOMPARE(reading->attempts(), 2);
        QCOMPARE(reading->samples().size(), 2);
    }

    void cancelledBeforeTheFirstStepCountsNothing()
    {
        int calls = 0;
        ProbeOnce probe = [&]() -> QCoro::Task<std::optional<int>> {
            ++calls;
            co_return 1;
        };
        // Cancelled from the start, no probe runs, yet a reading with zero attempts is still
        // returned rather than none.
        const auto reading = test::runTask(pacedSeries(probe, 3, [] { return true; }));
        QVERIFY(reading);
        QCOMPARE(calls, 0);
        QCOMPARE(reading->attempts(), 0);
    }
};

QTEST_GUILESS_MAIN(PacedSeriesTest)
#include "paced_series_test.moc"
