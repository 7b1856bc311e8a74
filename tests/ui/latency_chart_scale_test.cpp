/*
 * Checks the vertical scale the latency chart derives from a history of per-cycle answers, the
 * spoken summary built from that history, and how a list handed over from QML becomes a history.
 * Histories are written as integer lists in which negative entries mark cycles without an answer.
 * Table rows fix the scale's bottom and top to within 1e-9, the counts of answered and missing
 * cycles, the histories that yield no scale, and the exact summary text.
 */
#include "ui/latency_chart_scale.h"

#include <QTest>

using namespace velmora;

namespace {
// -1 stands for a cycle without an answer.
LatencyHistory history(std::initializer_list<int> entries)
{
    LatencyHistory h;
    for (int e : entries)
        h.append(e < 0 ? std::nullopt : std::optional<int>(e));
    return h;
}
}
// Registers the history type so it can serve as a QTest data column.
Q_DECLARE_METATYPE(velmora::LatencyHistory)

class LatencyChartScaleTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void scale_data()
    {
        QTest::addColumn<LatencyHistory>("entries");
        QTest::addColumn<double>("bottom");
        QTest::addColumn<double>("top");
        QTest::addColumn<int>("values");
        QTest::addColumn<int>("missing");
        // Span 2 is under 20, so a 40 ms band is centred on the midpoint 31, giving 11…51.
        QTest::newRow("flat line in a 40 ms band") << history({30, 31, 30, 32}) << 11.0 << 51.0 << 4 << 0;
        // Span 100 is stretched by 1.18 to 118 around the midpoint 110, giving 51…169.
        QTest::newRow("wide span with head-room") << history({60, 160}) << 51.0 << 169.0 << 2 << 0;
        // Centred on 7.5, the band would start at −12.5, so it is moved up to 0…40.
        QTest::newRow("band kept above zero") << history({5, 10}) << 0.0 << 40.0 << 2 << 0;
        // A span of exactly 20 is already stretched: 23.6 around 50 gives 38.2…61.8.
        QTest::newRow("span of exactly 20 is stretched") << history({40, 60}) << 38.2 << 61.8 << 2 << 0;
        // At 19 the band applies instead: 40 around 49.5 gives 29.5…69.5.
        QTest::newRow("span of 19 gets the band") << history({40, 59}) << 29.5 << 69.5 << 2 << 0;
        // Missing entries leave the bounds at 60 and 160 and only raise the missing count.
        QTest::newRow("missing cycles are counted, not scaled") << history({-1, 60, -1, 160, -1}) << 51.0 << 169.0 << 2 << 3;
    }

    void scale()
    {
        QFETCH(LatencyHistory, entries);
        QFETCH(double, bottom);
        QFETCH(double, top);
        QFETCH(int, values);
        QFETCH(int, missing);
        const auto scale = ChartScale::of(entries);
        QVERIFY(scale);
        QVERIFY2(qAbs(scale->bottom - bottom) < 1e-9, qPrintable(QString::number(scale->bottom)));
        QVERIFY2(qAbs(scale->top - top) < 1e-9, qPrintable(QString::number(scale->top)));
        QCOMPARE(scale->values, values);
        QCOMPARE(scale->missing, missing);
    }

    void noScale_data()
    {
        QTest::addColumn<LatencyHistory>("entries");
        // Fewer than two answered values give no scale, whatever the history's length.
        QTest::newRow("empty") << LatencyHistory();
        QTest::newRow("one value") << history({42});
        QTest::newRow("all none but one") << history({-1, -1, 42, -1});
        QTest::newRow("all none") << history({-1, -1});
    }

    void noScale()
    {
        QFETCH(LatencyHistory, entries);
        QVERIFY(!ChartScale::of(entries));
    }

    void summary_data()
    {
        QTest::addColumn<LatencyHistory>("entries");
        QTest::addColumn<QString>("text");
        // The current value is the newest answered entry. The missing-cycle clause counts missing
        // entries out of all entries and appears only when a cycle has no answer.
        QTest::newRow("no missing cycle")
            << history({30, 31, 30, 32}) << "نمودار تأخیر شبکه، اکنون ۳۲ میلیثانیه، از ۳۰ تا ۳۲ میلیثانیه";
        QTest::newRow("ends without an answer, one of ten")
            << history({40, 42, 45, 41, 44, 43, 40, 48, 46, -1})
            << "نمودار تأخیر شبکه، اکنون ۴۶ میلیثانیه، از ۴۰ تا ۴۸ میلیثانیه، ۱ نوبت از ۱۰ بیجواب";
        // A single answer gets no scale but is still summarised, with the same low and high.
        QTest::newRow("one value still described")
            << history({-1, 120}) << "نمودار تأخیر شبکه، اکنون ۱۲۰ میلیثانیه، از ۱۲۰ تا ۱۲۰ میلیثانیه، ۱ نوبت از ۲ بیجواب";
        QTest::newRow("nothing measured yet")
            << history({-1, -1}) << "نمودار تأخیر شبکه، نمودار با چند نمونهی بعدی کشیده میشود";
    }

    void summary()
    {
        QFETCH(LatencyHistory, entries);
        QFETCH(QString, text);
        QCOMPARE(chartSummary(entries), text);
    }

    // QML hands the history over as numbers and nulls.
    void fromQml()
    {
        // 41.6 rounds to 42. A null, an invalid variant and a string all become missing cycles.
        const QVariantList list{QVariant(30), QVariant::fromValue(nullptr), QVariant(41.6), QVariant(), QVariant(QStringLiteral("x"))};
        QCOMPARE(latencyHistoryFromVariant(list), history({30, -1, 42, -1, -1}));
        // Trailing missing entries are skipped to reach 41. A history with no answer gives an
        // empty result.
        QCOMPARE(newestValue(history({30, 41, -1, -1})), std::optional<int>(41));
        QCOMPARE(newestValue(history({-1})), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(LatencyChartScaleTest)
#include "latency_chart_scale_test.moc"
