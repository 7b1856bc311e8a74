/*
 * Tests for outlierMedian, which compares the medians of a measurement's readings and reports the
 * one lying 20 ms or more from the rest, or nothing. Readings of two samples are ignored and
 * readings of three count, and a single counted reading gives no outlier.
 */
#include "latency/outlier_median.h"

#include <QTest>

using namespace velmora;

using MaybeInt = std::optional<int>;
using Readings = QList<PingReading>;
Q_DECLARE_METATYPE(MaybeInt)

namespace {

// A reading of three samples whose median is `ms`.
PingReading steady(int ms) { return PingReading(4, {ms, ms, ms}); }

}

class OutlierMedianTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void outlier_data()
    {
        QTest::addColumn<Readings>("readings");
        QTest::addColumn<MaybeInt>("outlier");
        QTest::newRow("no samples") << Readings{PingReading(4, {})} << MaybeInt();
        QTest::newRow("one steady reading") << Readings{steady(40), PingReading(4, {90, 95})} << MaybeInt();
        QTest::newRow("all close") << Readings{steady(40), steady(45), steady(59)} << MaybeInt();
        // The limit is inclusive: 60 is exactly 20 from 40.
        QTest::newRow("exactly 20 away counts") << Readings{steady(40), steady(40), steady(60)} << MaybeInt(60);
        QTest::newRow("19 away does not") << Readings{steady(40), steady(40), steady(59)} << MaybeInt();
        // 62 and 90 are 22 and 50 from 40, both far enough; the larger distance wins.
        QTest::newRow("farthest wins") << Readings{steady(40), steady(62), steady(40), steady(90), steady(40)} << MaybeInt(90);
        QTest::newRow("below the value too") << Readings{steady(80), steady(80), steady(50)} << MaybeInt(50);
        // 20 and 80 are each 30 from the middle reading 50, and the earlier one is returned.
        QTest::newRow("a tie keeps the first") << Readings{steady(20), steady(50), steady(80)} << MaybeInt(20);
        QTest::newRow("short readings are ignored")
            << Readings{steady(40), steady(42), PingReading(2, {200, 210})} << MaybeInt();
    }
    void outlier()
    {
        QFETCH(Readings, readings);
        QFETCH(MaybeInt, outlier);
        TargetMeasurement measurement;
        measurement.readings = readings;
        QCOMPARE(outlierMedian(measurement), outlier);
    }
};

QTEST_GUILESS_MAIN(OutlierMedianTest)
#include "outlier_median_test.moc"
