/*
 * Checks the monitor_cards functions that turn link checks, pre-connect measurements and live ping
 * state into QVariantMap cards for display. Each card carries Persian-digit text, a palette colour
 * and a dimmed flag, and an empty map means the card or row is hidden. The helpers in the
 * anonymous namespace build fixed inputs, so each data row varies only the reading, the link kind
 * or a flag. liveShowing feeds a LivePing one tunnel reading, and the jitter and quality cards
 * then read from that.
 */
#include "latency/monitor_palette.h"
#include "latency/ping_quality.h"
#include "connection/monitor_cards.h"

#include <QTest>

using namespace velmora;
using namespace velmora::monitor_cards;

using MaybeCheck = std::optional<LinkCheck>;
using MaybeMeasurement = std::optional<TargetMeasurement>;
// These registrations let the optional types and LinkVerdict travel through QTest data columns.
Q_DECLARE_METATYPE(MaybeCheck)
Q_DECLARE_METATYPE(MaybeMeasurement)
Q_DECLARE_METATYPE(LinkVerdict)
Q_DECLARE_METATYPE(std::optional<int>)

namespace {

// U+200F is the right-to-left mark. The expected strings place it after a Latin adapter name or
// game title, so the surrounding right-to-left text keeps its order.
const QString kRlm = QString(QChar(0x200F));

// Every check uses the same gateway address; only the kind, adapter name and optional reading
// vary.
LinkCheck checkOf(LinkKind kind, const QString& adapter, std::optional<PingReading> reading)
{
    return LinkCheck{GatewayInfo{QStringLiteral("192.168.1.1"), adapter, kind}, reading};
}

// Only readings and an optional place vary between measurements; the target address stays fixed.
TargetMeasurement measurementOf(QList<PingReading> readings, std::optional<QString> place = std::nullopt)
{
    TargetMeasurement measurement;
    measurement.target.address = QStringLiteral("203.0.113.7");
    measurement.target.place = place;
    measurement.readings = readings;
    return measurement;
}

// The first argument is the number of pings sent, and the list holds the answer times. Here three
// of four answer with the same time.
PingReading steady(int ms) { return PingReading(4, {ms, ms, ms}); }

// The second argument to tunnelReading is passed as false here. latencyCard passes true on its
// tunnel reading.
LivePing liveShowing(const PingReading& reading)
{
    LivePing live;
    live.tunnelReading(reading, false);
    return live;
}

}

class MonitorCardsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void linkRow_data()
    {
        QTest::addColumn<MaybeCheck>("check");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("dimmed");
        QTest::addColumn<QString>("detail");
        // Nine answers out of ten pings give the 10% loss. The times alternate between 12 and 9,
        // so each consecutive difference is 3, which matches the jitter of 3.
        QTest::newRow("answers with some loss")
            << MaybeCheck(checkOf(LinkKind::cable, "Ethernet", PingReading(10, {12, 9, 12, 9, 12, 9, 12, 9, 12})))
            << "۱۲ میلیثانیه" << false << "جیتر ۳ · پکت لاس ۱۰٪";
        // A single answer has no consecutive pair, so the jitter is shown as zero rather than
        // omitted.
        QTest::newRow("one answer: no jitter reads as 0")
            << MaybeCheck(checkOf(LinkKind::wifi, "Wi-Fi", PingReading(1, {4})))
            << "۴ میلیثانیه" << false << "جیتر ۰ · پکت لاس ۰٪";
        QTest::newRow("silent gateway") << MaybeCheck(checkOf(LinkKind::wifi, "Wi-Fi", PingReading(3, {})))
                                        << "جواب نداد" << true << "";
        // A default-constructed LinkCheck has no gateway and is shown like a silent one: dimmed,
        // with no detail.
        QTest::newRow("no gateway") << MaybeCheck(LinkCheck{}) << "جواب نداد" << true << "";
    }
    void linkRow()
    {
        QFETCH(MaybeCheck, check);
        QFETCH(QString, value);
        QFETCH(bool, dimmed);
        QFETCH(QString, detail);
        const QVariantMap row = monitor_cards::linkRow(check);
        QCOMPARE(row["title"].toString(), QStringLiteral("تا مودم"));
        QCOMPARE(row["value"].toString(), value);
        QCOMPARE(row["dimmed"].toBool(), dimmed);
        QCOMPARE(row["detail"].toString(), detail);
    }

    void noRowChipOrAdviceBeforeTheFirstCheck()
    {
        // Before any check, each of the three returns an empty map, and the view hides the
        // element.
        QVERIFY(monitor_cards::linkRow(std::nullopt).isEmpty());
        QVERIFY(verdictChip(MaybeCheck()).isEmpty());
        QVERIFY(monitor_cards::advice(std::nullopt).isEmpty());
    }

    void statusLine_data()
    {
        QTest::addColumn<MaybeCheck>("check");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("completed");
        QTest::addColumn<QString>("line");
        const LinkCheck wifi = checkOf(LinkKind::wifi, "Wi-Fi 2", PingReading(10, QList<int>(10, 2)));
        // With no check yet, the busy flag alone decides between the measuring text and a dash.
        QTest::newRow("first check running") << MaybeCheck() << true << false << "در حال سنجش…";
        QTest::newRow("never checked, idle") << MaybeCheck() << false << false << "—";
        QTest::newRow("no default route") << MaybeCheck(LinkCheck{}) << false << true << "به اینترنت وصل نیستی";
        // A completed Wi-Fi check keeps its line while busy is true, so a new check running does
        // not blank the status.
        QTest::newRow("Wi-Fi, also while a new check runs") << MaybeCheck(wifi) << true << true
                                                            << "Wi-Fi" + kRlm + " · بدون Velmora";
        QTest::newRow("cable") << MaybeCheck(checkOf(LinkKind::cable, "Ethernet", std::nullopt)) << false << true
                               << "کابل" + kRlm + " · بدون Velmora";
        QTest::newRow("other: the adapter's name") << MaybeCheck(checkOf(LinkKind::other, "USB Modem", std::nullopt))
                                                   << false << true << "USB Modem" + kRlm + " · بدون Velmora";
        // A link of the other kind uses its adapter name, and falls back to a generic word when
        // the name is empty.
        QTest::newRow("other without a name") << MaybeCheck(checkOf(LinkKind::other, "", std::nullopt)) << false << true
                                              << "اتصال" + kRlm + " · بدون Velmora";
    }
    void statusLine()
    {
        QFETCH(MaybeCheck, check);
        QFETCH(bool, busy);
        QFETCH(bool, completed);
        QFETCH(QString, line);
        QCOMPARE(linkStatusLine(check, busy, completed), line);
    }

    void chip_data()
    {
        QTest::addColumn<LinkVerdict>("verdict");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<bool>("dimmed");
        QTest::newRow("stable") << LinkVerdict::stable << "پایدار" << MonitorPalette::green() << false;
        QTest::newRow("shaky") << LinkVerdict::shaky << "کمی ناپایدار" << MonitorPalette::amber() << false;
        QTest::newRow("unstable") << LinkVerdict::unstable << "ناپایدار" << MonitorPalette::red() << false;
        // Only silent is dimmed; offline is red and not dimmed.
        QTest::newRow("silent") << LinkVerdict::silent << "نامعلوم" << MonitorPalette::lightGrey() << true;
        QTest::newRow("offline") << LinkVerdict::offline << "قطع" << MonitorPalette::red() << false;
    }
    void chip()
    {
        QFETCH(LinkVerdict, verdict);
        QFETCH(QString, text);
        QFETCH(QColor, color);
        QFETCH(bool, dimmed);
        const QVariantMap chip = verdictChip(verdict);
        QCOMPARE(chip["text"].toString(), text);
        QCOMPARE(chip["color"].value<QColor>(), color);
        QCOMPARE(chip["dimmed"].toBool(), dimmed);
    }

    void silentGatewayCard()
    {
        // A modem that never answers: three pings, an unknown verdict and the modem advice.
        const LinkCheck check = checkOf(LinkKind::wifi, "Wi-Fi", PingReading(3, {}));
        QCOMPARE(verdictChip(MaybeCheck(check))["text"].toString(), QStringLiteral("نامعلوم"));
        const QVariantMap advice = monitor_cards::advice(check);
        QCOMPARE(advice["icon"].toString(), QStringLiteral("info"));
        QCOMPARE(advice["color"].value<QColor>(), MonitorPalette::grey());
        QCOMPARE(advice["text"].toString(), QStringLiteral("بعضی مودمها به پینگ جواب نمیدهند؛ این بهتنهایی مشکلی نیست."));
        // Ten of ten answers at 12 give the lightbulb advice, and ten at 2 give none. Only these
        // two points are pinned here.
        QCOMPARE(monitor_cards::advice(checkOf(LinkKind::wifi, "Wi-Fi", PingReading(10, QList<int>(10, 12))))["icon"]
                     .toString(),
                 QStringLiteral("lightbulb"));
        QVERIFY(monitor_cards::advice(checkOf(LinkKind::wifi, "Wi-Fi", PingReading(10, QList<int>(10, 2)))).isEmpty());
    }

    void preConnect_data()
    {
        QTest::addColumn<bool>("hasResult");
        QTest::addColumn<MaybeMeasurement>("measurement");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<bool>("dimmed");
        QTest::addColumn<QString>("detail");
        const QColor white = MonitorPalette::nearWhite();
        // Without a result for this game, the card shows the dimmed measuring text whether or not
        // a measurement is passed in.
        QTest::newRow("measuring") << false << MaybeMeasurement() << "در حال سنجش…" << white << true << "";
        QTest::newRow("no result for this game yet")
            << false << MaybeMeasurement(measurementOf({steady(45), steady(47)})) << "در حال سنجش…" << white << true << "";
        QTest::newRow("no answer") << true << MaybeMeasurement(measurementOf({PingReading(4, {})})) << "جواب نداد" << white
                                   << true << "";
        // A result flag with no measurement reads the same as a measurement whose pings all went
        // unanswered.
        QTest::newRow("given up") << true << MaybeMeasurement() << "جواب نداد" << white << true << "";
        // 79 is shown green and 80 amber, so 80 is where amber begins. 150 is red.
        QTest::newRow("79 green, place")
            << true << MaybeMeasurement(measurementOf({steady(79), steady(79)}, "Frankfurt")) << "۷۹ میلیثانیه"
            << MonitorPalette::green() << false << "Frankfurt";
        // Two readings at 80 and one at 120 show 80 as the value and 120 as the occasional outlier
        // in the detail.
        QTest::newRow("80 amber, outlier")
            << true << MaybeMeasurement(measurementOf({steady(80), steady(80), steady(120)}))
            << "۸۰ میلیثانیه" << MonitorPalette::amber() << false << "گاهی ۱۲۰";
        // The place's Latin digit 2 appears as a Persian digit in the detail. The place and the
        // outlier are joined by a middle dot.
        QTest::newRow("150 red, place and outlier")
            << true << MaybeMeasurement(measurementOf({steady(150), steady(150), steady(100)}, "Dubai 2"))
            << "۱۵۰ میلیثانیه" << MonitorPalette::red() << false << "Dubai ۲ · گاهی ۱۰۰";
    }
    void preConnect()
    {
        QFETCH(bool, hasResult);
        QFETCH(MaybeMeasurement, measurement);
        QFETCH(QString, value);
        QFETCH(QColor, color);
        QFETCH(bool, dimmed);
        QFETCH(QString, detail);
        // A repeated measurement is handed the previous result with hasResult true, so it
        // keeps showing; without a result for this game, any measurement given is ignored.
        const QVariantMap card = preConnectCard(QStringLiteral("Skyreach Arena"), true, hasResult, measurement);
        QCOMPARE(card["title"].toString(), QStringLiteral("تا سرورِ Skyreach Arena") + kRlm);
        QCOMPARE(card["value"].toString(), value);
        QCOMPARE(card["valueColor"].value<QColor>(), color);
        QCOMPARE(card["dimmed"].toBool(), dimmed);
        QCOMPARE(card["detail"].toString(), detail);
    }

    void preConnectHiddenWithoutTargets()
    {
        // The second argument false hides the card, even when a result and measurement exist.
        QVERIFY(preConnectCard(QStringLiteral("Skyreach Arena"), false, true, measurementOf({steady(40), steady(40)})).isEmpty());
    }

    void latencyCard()
    {
        LivePing live;
        // A LivePing with no readings has no value, and shows the grey measuring sub-line.
        QVariantMap card = monitor_cards::latencyCard(live);
        QCOMPARE(card["title"].toString(), QStringLiteral("تأخیر شبکه"));
        QCOMPARE(card["hasValue"].toBool(), false);
        QCOMPARE(card["sub"].toString(), QStringLiteral("در حال اندازهگیری…"));
        QCOMPARE(card["subColor"].value<QColor>(), MonitorPalette::grey());

        // One ping and no answer turn the sub-line amber.
        live.tunnelReading(PingReading(1, {}), true);
        card = monitor_cards::latencyCard(live);
        QCOMPARE(card["sub"].toString(), QStringLiteral("جوابی از تونل نیامد"));
        QCOMPARE(card["subColor"].value<QColor>(), MonitorPalette::amber());

        // A game reading switches the title to the game server. Its three answers 82, 85 and 90
        // show 85 in the fair-quality colour.
        live.gameReading(PingReading(3, {82, 85, 90}));
        card = monitor_cards::latencyCard(live);
        QCOMPARE(card["title"].toString(), QStringLiteral("تا سرور بازی"));
        QCOMPARE(card["value"].toString(), QStringLiteral("۸۵"));
        QCOMPARE(card["valueColor"].value<QColor>(), pingQualityColor(PingQuality::fair));
        QCOMPARE(card["sub"].toString(), QStringLiteral("زنده، از تونل"));
    }

    void jitterCard_data()
    {
        QTest::addColumn<PingReading>("reading");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QString>("sub");
        // One sample has no pair to compare, so the value and sub-line are dashes.
        QTest::newRow("one sample: none") << PingReading(1, {40}) << "—" << MonitorPalette::nearWhite() << "—";
        // The jitter is the gap between the two samples, 49 − 40 = 9. The rows mark the bands:
        // below 10 near-white, 10 to 29 amber, 30 and above red.
        QTest::newRow("9") << PingReading(2, {40, 49}) << "۹" << MonitorPalette::nearWhite() << "پایدار";
        QTest::newRow("10") << PingReading(2, {40, 50}) << "۱۰" << MonitorPalette::amber() << "کمی ناپایدار";
        QTest::newRow("29") << PingReading(2, {40, 69}) << "۲۹" << MonitorPalette::amber() << "کمی ناپایدار";
        QTest::newRow("30") << PingReading(2, {40, 70}) << "۳۰" << MonitorPalette::red() << "ناپایدار";
    }
    void jitterCard()
    {
        QFETCH(PingReading, reading);
        QFETCH(QString, value);
        QFETCH(QColor, color);
        QFETCH(QString, sub);
        const QVariantMap card = monitor_cards::jitterCard(liveShowing(reading));
        QCOMPARE(card["title"].toString(), QStringLiteral("جیتر"));
        QCOMPARE(card["value"].toString(), value);
        QCOMPARE(card["valueColor"].value<QColor>(), color);
        QCOMPARE(card["sub"].toString(), sub);
    }

    void qualityCardLightsLevelBars()
    {
        // Unlit bars are white at 0.14 alpha.
        const QColor dim = QColor::fromRgbF(1, 1, 1, 0.14f);
        QVariantMap card = qualityCard(liveShowing(PingReading(1, {60})));
        QCOMPARE(card["title"].toString(), QStringLiteral("کیفیت"));
        QCOMPARE(card["label"].toString(), pingQualityLabel(PingQuality::good));
        QCOMPARE(card["level"].toInt(), pingQualityLevel(PingQuality::good));
        QCOMPARE(card["bars"].toList(), (QVariantList{7, 10, 13, 16}));
        const QColor good = pingQualityColor(PingQuality::good);
        const QVariantList colors = card["barColors"].toList();
        QCOMPARE(colors.size(), qsizetype(4));
        // The first level-many bars take the quality colour, and the rest are dim.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(colors[i].value<QColor>(), i < pingQualityLevel(PingQuality::good) ? good : dim);

        // An empty LivePing gives the unknown label, with every bar dim.
        card = qualityCard(LivePing());
        QCOMPARE(card["label"].toString(), pingQualityLabel(PingQuality::unknown));
        for (const QVariant& color : card["barColors"].toList())
            QCOMPARE(color.value<QColor>(), dim);
    }

    // The card read as one element: every figure named, nothing but commas when unknown.
    void gainCardIsSpokenAsOneSentence_data()
    {
        QTest::addColumn<bool>("hasTarget");
        QTest::addColumn<std::optional<int>>("direct");
        QTest::addColumn<std::optional<int>>("tunnel");
        QTest::addColumn<QString>("spoken");
        // The spoken gain is the direct time minus the tunnel time: 68 − 50 = 18 ms less.
        QTest::newRow("both known, the tunnel wins")
            << true << std::optional(68) << std::optional(50)
            << "سودِ تونل تا سرور بازی، مسیر مستقیم ۶۸ میلیثانیه، از تونل ۵۰ میلیثانیه، ۱۸ میلی‌ثانیه کمتر از مسیر مستقیم";
        QTest::newRow("nothing measured yet")
            << true << std::optional<int>() << std::optional<int>()
            << "سودِ تونل تا سرور بازی، مسیر مستقیم نامشخص، از تونل نامشخص، پیش از اتصال اندازه گرفته نشد";
        // With no game server, the card is empty, and its missing title matches the empty spoken
        // text.
        QTest::newRow("no game server: no card") << false << std::optional(68) << std::optional(50) << "";
    }
    void gainCardIsSpokenAsOneSentence()
    {
        QFETCH(bool, hasTarget);
        QFETCH(std::optional<int>, direct);
        QFETCH(std::optional<int>, tunnel);
        QFETCH(QString, spoken);
        const QVariantMap card = gainCard(hasTarget, direct, tunnel);
        QCOMPARE(card.value("spoken").toString(), spoken);
        // The title is present exactly when the spoken text is, so an empty card has neither.
        QCOMPARE(card.value("title").toString().isEmpty(), spoken.isEmpty());
    }
};

QTEST_GUILESS_MAIN(MonitorCardsTest)
#include "monitor_cards_test.moc"
