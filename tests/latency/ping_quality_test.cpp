/*
 * Tests for pingQuality, which grades an optional millisecond value, and pingQualityLevel, which
 * maps a grade to a meter level. Each boundary is checked from both sides: below 40 is excellent,
 * 40 to 79 good, 80 to 149 fair and 150 or more poor. No value and 0 are unknown. Levels run from
 * 4 for excellent down to 1 for poor, and 0 for unknown.
 */
#include "latency/ping_quality.h"

#include <QTest>

using namespace velmora;

using MaybeInt = std::optional<int>;
Q_DECLARE_METATYPE(MaybeInt)
Q_DECLARE_METATYPE(PingQuality)

class PingQualityTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void grades_data()
    {
        QTest::addColumn<MaybeInt>("ms");
        QTest::addColumn<PingQuality>("quality");
        QTest::newRow("none") << MaybeInt() << PingQuality::unknown;
        // A value of 0 grades as unknown, the same as no value, while 1 is already excellent.
        QTest::newRow("0") << MaybeInt(0) << PingQuality::unknown;
        QTest::newRow("1") << MaybeInt(1) << PingQuality::excellent;
        QTest::newRow("39") << MaybeInt(39) << PingQuality::excellent;
        QTest::newRow("40") << MaybeInt(40) << PingQuality::good;
        QTest::newRow("79") << MaybeInt(79) << PingQuality::good;
        QTest::newRow("80") << MaybeInt(80) << PingQuality::fair;
        QTest::newRow("149") << MaybeInt(149) << PingQuality::fair;
        QTest::newRow("150") << MaybeInt(150) << PingQuality::poor;
        QTest::newRow("1250") << MaybeInt(1250) << PingQuality::poor;
    }
    void grades()
    {
        QFETCH(MaybeInt, ms);
        QFETCH(PingQuality, quality);
        QCOMPARE(pingQuality(ms), quality);
    }

    void meterLevelsFallWithTheGrade()
    {
        QCOMPARE(pingQualityLevel(PingQuality::excellent), 4);
        QCOMPARE(pingQualityLevel(PingQuality::poor), 1);
        QCOMPARE(pingQualityLevel(PingQuality::unknown), 0);
        // Only the order of good and fair is checked here, not their exact levels.
        QVERIFY(pingQualityLevel(PingQuality::good) > pingQualityLevel(PingQuality::fair));
    }
};

QTEST_GUILESS_MAIN(PingQualityTest)
#include "ping_quality_test.moc"
