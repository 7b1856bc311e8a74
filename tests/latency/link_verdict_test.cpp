/*
 * Table-driven Qt tests check how a gateway ping reading becomes a loss percentage, a LinkVerdict
 * and an optional advice card. Each data function fills columns that the matching test function
 * fetches row by row, so each row is one independent case. The verdict rows sit on both sides of
 * the limits the code keeps: loss 9 against 10, median 29 against 30, and jitter 4, 5, 14 and 15.
 * The advice rows check that the verdict, together with the link kind, picks the icon, palette
 * colour and text.
 */
#include "latency/link_advice.h"
#include "latency/link_verdict.h"
#include "latency/monitor_palette.h"

#include <QTest>

using namespace velmora;

using MaybeInt = std::optional<int>;
using MaybeReading = std::optional<PingReading>;
using MaybeGateway = std::optional<GatewayInfo>;
// The optional aliases and enums are registered so QTest::addColumn and QFETCH can carry them in
// the test table.
Q_DECLARE_METATYPE(MaybeInt)
Q_DECLARE_METATYPE(MaybeReading)
Q_DECLARE_METATYPE(MaybeGateway)
Q_DECLARE_METATYPE(LinkVerdict)
Q_DECLARE_METATYPE(LinkKind)

namespace {

// The gateway is always present here, so linkAdvice never sees the offline case through this
// helper; only the kind and the reading vary between rows.
LinkCheck checkOf(LinkKind kind, MaybeReading reading)
{
    return LinkCheck{GatewayInfo{QStringLiteral("192.168.1.1"), QStringLiteral("adapter"), kind}, reading};
}

// Ten attempts, all answered at the same time, give loss 0, jitter 0 and a median of exactly ms,
// so rows built from it move only the median.
PingReading tenAt(int ms) { return PingReading(10, QList<int>(10, ms)); }

}

class LinkVerdictTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void lossPercent_data()
    {
        QTest::addColumn<MaybeReading>("reading");
        QTest::addColumn<MaybeInt>("loss");
        QTest::newRow("no reading") << MaybeReading() << MaybeInt();
        QTest::newRow("no attempts") << MaybeReading(PingReading(0, {})) << MaybeInt();
        QTest::newRow("nothing lost") << MaybeReading(tenAt(2)) << MaybeInt(0);
        // 1 of 3 lost is 33.3 %, reported as 33, and the next row's 66.7 % becomes 67, so the
        // percentage is rounded to the nearest value rather than truncated.
        QTest::newRow("one of three lost rounds down") << MaybeReading(PingReading(3, {2, 2})) << MaybeInt(33);
        QTest::newRow("two of three lost rounds up") << MaybeReading(PingReading(3, {2})) << MaybeInt(67);
        QTest::newRow("silent gateway") << MaybeReading(PingReading(3, {})) << MaybeInt(100);
    }
    void lossPercent()
    {
        QFETCH(MaybeReading, reading);
        QFETCH(MaybeInt, loss);
        QCOMPARE(velmora::lossPercent(reading), loss);
    }

    void verdict_data()
    {
        QTest::addColumn<MaybeGateway>("gateway");
        QTest::addColumn<MaybeReading>("reading");
        QTest::addColumn<LinkVerdict>("verdict");
        const MaybeGateway home = GatewayInfo{"192.168.1.1", "Ethernet", LinkKind::cable};
        QTest::newRow("no gateway") << MaybeGateway() << MaybeReading() << LinkVerdict::offline;
        QTest::newRow("gateway never answers") << home << MaybeReading(PingReading(3, {})) << LinkVerdict::silent;
        // A gateway with no reading counts as silent, the same as one that never answered.
        QTest::newRow("gateway without a reading") << home << MaybeReading() << LinkVerdict::silent;
        // Sorted, the samples give an upper-middle median of 2; the steps 1, 1, 0 repeat three
        // times and average 0.67, so jitter rounds to 1.
        QTest::newRow("2-3 ms, ten of ten: stable")
            << home << MaybeReading(PingReading(10, {2, 3, 2, 2, 3, 2, 2, 3, 2, 2})) << LinkVerdict::stable;
        QTest::newRow("9 of 10 at 5 ms: loss 10 unstable")
            << home << MaybeReading(PingReading(10, QList<int>(9, 5))) << LinkVerdict::unstable;
        // The steps are 3 eight times and 0 once, so 24/9 = 2.67 and jitter is 3; four 9s and six
        // 12s give a median of 12, so the median, not the jitter, makes this shaky.
        QTest::newRow("median 12, jitter 3: shaky")
            << home << MaybeReading(PingReading(10, {12, 9, 12, 9, 12, 9, 12, 9, 12, 12})) << LinkVerdict::shaky;
        // Sorted 5, 9, 9, 13 gives median 9, and every step is 4, so both stay below the shaky
        // limits.
        QTest::newRow("median 9, jitter 4: stable")
            << home << MaybeReading(PingReading(4, {5, 9, 13, 9})) << LinkVerdict::stable;
        QTest::newRow("jitter 5: shaky") << home << MaybeReading(PingReading(3, {2, 7, 2})) << LinkVerdict::shaky;
        QTest::newRow("jitter 14: shaky") << home << MaybeReading(PingReading(3, {2, 16, 2})) << LinkVerdict::shaky;
        // Steps of 15 and 15 make jitter 15, the first value that is unstable; 14 in the row above
        // is still shaky.
        QTest::newRow("jitter 15: unstable") << home << MaybeReading(PingReading(3, {2, 17, 2})) << LinkVerdict::unstable;
        QTest::newRow("median 29: shaky") << home << MaybeReading(tenAt(29)) << LinkVerdict::shaky;
        QTest::newRow("median 30: unstable") << home << MaybeReading(tenAt(30)) << LinkVerdict::unstable;
        // 1 lost of 11 is 9.09 %, rounded to 9, which is shaky, while 10 % in an earlier row is
        // unstable.
        QTest::newRow("one lost of 11: loss 9 shaky")
            << home << MaybeReading(PingReading(11, QList<int>(10, 2))) << LinkVerdict::shaky;
        QTest::newRow("a single sample: no jitter, judged on median")
            << home << MaybeReading(PingReading(1, {3})) << LinkVerdict::stable;
    }
    void verdict()
    {
        QFETCH(MaybeGateway, gateway);
        QFETCH(MaybeReading, reading);
        QFETCH(LinkVerdict, verdict);
        QCOMPARE(linkVerdict(LinkCheck{gateway, reading}), verdict);
    }

    void advice_data()
    {
        QTest::addColumn<LinkKind>("kind");
        QTest::addColumn<MaybeReading>("reading");
        QTest::addColumn<bool>("information");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QString>("text");
        // Ten answers at 12 ms have median 12 with no loss or jitter, which puts them in shaky; 40
        // ms is past the median of 30 that is unstable.
        const MaybeReading shaky = PingReading(10, QList<int>(10, 12));
        const MaybeReading unstable = PingReading(10, QList<int>(10, 40));
        const MaybeReading silent = PingReading(3, {});
        QTest::newRow("shaky Wi-Fi") << LinkKind::wifi << shaky << false << MonitorPalette::amber()
                                     << "برای بازی، کابل از وایفای پایدارتر است.";
        QTest::newRow("shaky cable") << LinkKind::cable << shaky << false << MonitorPalette::amber()
                                     << "راهت تا مودم کمی ناپایدار است.";
        QTest::newRow("unstable Wi-Fi") << LinkKind::wifi << unstable << false << MonitorPalette::red()
                                        << "وایفایات همین حالا دلیلِ لگ است — کابل بزن، یا به مودم نزدیکتر شو.";
        QTest::newRow("unstable other") << LinkKind::other << unstable << false << MonitorPalette::red()
                                        << "پیش از رسیدن به اینترنت بسته گم میشود — کابل و مودم را بررسی کن.";
        QTest::newRow("silent Wi-Fi") << LinkKind::wifi << silent << true << MonitorPalette::grey()
                                      << "بعضی مودمها به پینگ جواب نمیدهند؛ این بهتنهایی مشکلی نیست.";
        QTest::newRow("silent cable") << LinkKind::cable << silent << true << MonitorPalette::grey()
                                      << "بعضی مودمها به پینگ جواب نمیدهند؛ این بهتنهایی مشکلی نیست.";
    }
    void advice()
    {
        QFETCH(LinkKind, kind);
        QFETCH(MaybeReading, reading);
        QFETCH(bool, information);
        QFETCH(QColor, color);
        QFETCH(QString, text);
        const auto advice = linkAdvice(checkOf(kind, reading));
        QVERIFY(advice);
        // The information column chooses between the two icons: information for the silent rows
        // and tip for the others.
        QCOMPARE(advice->icon, information ? LinkAdvice::Icon::information : LinkAdvice::Icon::tip);
        QCOMPARE(advice->color, color);
        QCOMPARE(advice->text, text);
    }

    void noAdviceForAStableLinkAndOneForNoLink()
    {
        QCOMPARE(linkAdvice(checkOf(LinkKind::wifi, PingReading(10, {2, 3, 2, 2, 3, 2, 2, 3, 2, 2}))), std::nullopt);
        // A default LinkCheck has no gateway, so it is offline and still gets a red tip.
        const auto offline = linkAdvice(LinkCheck{});
        QVERIFY(offline);
        QCOMPARE(offline->icon, LinkAdvice::Icon::tip);
        QCOMPARE(offline->color, MonitorPalette::red());
        QCOMPARE(offline->text, QStringLiteral("کابل یا وایفای را بررسی کن."));
    }
};

QTEST_GUILESS_MAIN(LinkVerdictTest)
#include "link_verdict_test.moc"
