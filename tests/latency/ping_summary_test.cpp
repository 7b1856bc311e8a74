/*
 * Tests for the reading summaries: median, jitter, and the text and lost count of a PingReading.
 * Median sorts the samples and, for an even count, takes the upper of the two middle values. It is
 * checked on a plain list and on a reading built from it, so the two overloads must agree. Jitter
 * is the mean absolute step between consecutive samples in arrival order, rounded, and needs two
 * samples or more.
 */
#include "latency/ping_reading.h"
#include "latency/ping_summary.h"

#include <QTest>

using namespace velmora;

using Samples = QList<int>;
using MaybeInt = std::optional<int>;
Q_DECLARE_METATYPE(MaybeInt)

class PingSummaryTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void medianTakesTheUpperMiddle_data()
    {
        QTest::addColumn<Samples>("samples");
        QTest::addColumn<MaybeInt>("expected");
        QTest::newRow("none") << Samples{} << MaybeInt{};
        QTest::newRow("one") << Samples{7} << MaybeInt{7};
        // Sorted 10, 20, 30, 40: the middles are 20 and 30, and the upper one, 30, is taken.
        QTest::newRow("even count takes the upper middle") << Samples{30, 10, 20, 40} << MaybeInt{30};
        QTest::newRow("odd count") << Samples{50, 10, 20} << MaybeInt{20};
        // Sorted 1, 2, 5, 5, 5, 9: the upper middle at index 3 holds 5.
        QTest::newRow("unsorted with repeats") << Samples{5, 5, 1, 9, 5, 2} << MaybeInt{5};
    }
    void medianTakesTheUpperMiddle()
    {
        QFETCH(Samples, samples);
        QFETCH(MaybeInt, expected);
        QCOMPARE(median(samples), expected);
        QCOMPARE(median(PingReading(int(samples.size()), samples)), expected);
    }

    void jitterIsTheMeanStepBetweenNeighbours_data()
    {
        QTest::addColumn<Samples>("samples");
        QTest::addColumn<MaybeInt>("expected");
        QTest::newRow("none") << Samples{} << MaybeInt{};
        QTest::newRow("one sample") << Samples{10} << MaybeInt{};
        QTest::newRow("up and down") << Samples{10, 20, 10} << MaybeInt{10};
        // The spread is 3 but each step is 1, so jitter is 1.
        QTest::newRow("order matters, not spread") << Samples{10, 11, 12, 13} << MaybeInt{1};
        QTest::newRow("half rounds up") << Samples{10, 11, 13} << MaybeInt{2}; // 1.5
        QTest::newRow("below half rounds down") << Samples{10, 11, 11, 12} << MaybeInt{1}; // 0.67
    }
    void jitterIsTheMeanStepBetweenNeighbours()
    {
        QFETCH(Samples, samples);
        QFETCH(MaybeInt, expected);
        // Attempts equal the sample count here, so every sample counts as an answered attempt.
        QCOMPARE(jitter(PingReading(int(samples.size()), samples)), expected);
    }

    void readingTextAndLostCount()
    {
        // The third argument is the implausible count; lost is 4 attempts minus 2 samples minus 1
        // implausible, which is 1.
        const PingReading reading(4, {12, 13}, 1);
        QCOMPARE(reading.text(), QStringLiteral("PingReading(attempts: 4, samples: [12, 13], implausible: 1)"));
        QCOMPARE(reading.lost(), 1);
        // Built without a third argument, the reading shows an implausible count of 0.
        QCOMPARE(PingReading(3, {}).text(), QStringLiteral("PingReading(attempts: 3, samples: [], implausible: 0)"));
    }
};

QTEST_GUILESS_MAIN(PingSummaryTest)
#include "ping_summary_test.moc"
