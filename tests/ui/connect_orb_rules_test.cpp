/*
 * Checks the pure functions in connect_orb that map the orb's state, latency, jitter, history
 * flag, tappable and hover onto what it draws and says. These cover the ring share, centre kind,
 * repeating flag, glow, power icon colour, texts and accessible label. Rows hold plain ints: opt
 * turns -1 into an empty optional, and state numbers are cast to PingOrbState. Where a formula is
 * involved, the row writes out the arithmetic, so each band's formula can be read from the table.
 */
#include "latency/ping_quality.h"
#include "ui/connect_orb_rules.h"

#include <QTest>

using namespace velmora;
using namespace velmora::connect_orb;

namespace {
// Table columns hold -1 for "none".
std::optional<int> opt(int value) { return value < 0 ? std::nullopt : std::optional<int>(value); }
// The mint that colours the power icon while connecting.
const QColor kMint(0x38, 0xF5, 0xB0);
// The grey-blue glow used in every state but on.
const QColor kGreyBlue(0x8C, 0x96, 0xB4);
}

class ConnectOrbRulesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void share_data()
    {
        QTest::addColumn<int>("latency");
        QTest::addColumn<double>("share");
        QTest::newRow("zero is a full ring") << 0 << 1.0;
        // First band, 0 to 40 ms: 1 - 0.25 × latency/40, so 20 gives 0.875.
        QTest::newRow("20 ms") << 20 << 0.875;
        QTest::newRow("39 ms") << 39 << 1.0 - 0.25 * 39 / 40;
        QTest::newRow("40 ms starts the second quarter") << 40 << 0.75;
        // Second band, 40 to 80 ms: 0.75 - 0.25 × (60 - 40)/40 = 0.625.
        QTest::newRow("60 ms") << 60 << 0.625;
        QTest::newRow("80 ms starts the third quarter") << 80 << 0.5;
        // Third band, 80 to 150 ms, spread over 70 ms: 0.5 - 0.25 × 35/70 = 0.375.
        QTest::newRow("115 ms") << 115 << 0.375;
        QTest::newRow("150 ms starts the last band") << 150 << 0.25;
        // Last sloped band, 150 to 400 ms, falls by 0.21 over 250 ms: 0.25 - 0.21 × 125/250 =
        // 0.145.
        QTest::newRow("275 ms") << 275 << 0.145;
        QTest::newRow("399 ms") << 399 << 0.25 - 0.21 * 249 / 250;
        // From 400 ms up, the ring stays at its floor of 0.04.
        QTest::newRow("400 ms") << 400 << 0.04;
        QTest::newRow("1250 ms") << 1250 << 0.04;
    }

    void share()
    {
        QFETCH(int, latency);
        QFETCH(double, share);
        // Compared with a tolerance, because the expected values are computed in floating point.
        QVERIFY2(qAbs(ringShare(latency) - share) < 1e-9, qPrintable(QString::number(ringShare(latency))));
    }

    // The bands meet: no jump where one formula hands over to the next.
    void shareIsContinuousAndFalling()
    {
        // Each 1 ms step from 0 to 420 must not rise and must drop by under 0.01. The steepest
        // bands drop 0.25/40 = 0.00625 per ms, so any jump at 40, 80, 150 or 400 fails.
        for (int a = 1; a <= 420; ++a) {
            const qreal step = ringShare(a - 1) - ringShare(a);
            QVERIFY2(step >= 0 && step < 0.01, qPrintable(QStringLiteral("at %1 ms: %2").arg(a).arg(step)));
        }
    }

    void latencyText_data()
    {
        QTest::addColumn<int>("latency");
        QTest::addColumn<QString>("text");
        QTest::newRow("small") << 7 << "۷";
        QTest::newRow("999") << 999 << "۹۹۹";
        // From 1000 up, the text caps at 999 with a plus.
        QTest::newRow("1000") << 1000 << "۹۹۹+";
        QTest::newRow("1250") << 1250 << "۹۹۹+";
    }

    void latencyText()
    {
        QFETCH(int, latency);
        QFETCH(QString, text);
        QCOMPARE(connect_orb::latencyText(latency), text);
    }

    // 1,250 ms: "999+" in the poor colour on a 0.04 ring.
    void veryHighLatency()
    {
        QCOMPARE(connect_orb::latencyText(1250), QStringLiteral("۹۹۹+"));
        // On, not tappable, not hovered: the colour follows the ping quality alone.
        QCOMPARE(connect_orb::glow(PingOrbState::on, 1250, false, false).color, pingQualityColor(PingQuality::poor));
        QCOMPARE(ringShare(1250), 0.04);
    }

    void countUp_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("counts");
        QTest::newRow("stays none") << -1 << -1 << false;
        // A latency that appears or disappears always counts.
        QTest::newRow("appears") << -1 << 42 << true;
        QTest::newRow("disappears") << 42 << -1 << true;
        QTest::newRow("same") << 42 << 42 << false;
        QTest::newRow("42 to 50 at once") << 42 << 50 << false;
        // Otherwise it counts only when the move exceeds 15 ms, so exactly 15 shows at once.
        QTest::newRow("moves by exactly 15") << 42 << 57 << false;
        QTest::newRow("moves by 16") << 42 << 58 << true;
        QTest::newRow("42 to 60 counts up") << 42 << 60 << true;
        // Falls follow the same rule: 18 counts, 15 does not.
        QTest::newRow("falls by 18") << 60 << 42 << true;
        QTest::newRow("falls by 15") << 60 << 45 << false;
    }

    void countUp()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(bool, counts);
        QCOMPARE(countsUp(opt(from), opt(to)), counts);
    }

    void centreAndRepeating_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("latency");
        QTest::addColumn<bool>("historyEmpty");
        QTest::addColumn<int>("centre");
        QTest::addColumn<bool>("repeats");
        // Off and disconnecting always show the power icon, even with a stale latency.
        QTest::newRow("off") << 0 << -1 << true << int(Centre::power) << false;
        QTest::newRow("off with a stale latency") << 0 << 42 << false << int(Centre::power) << false;
        // Connecting shows power and repeats.
        QTest::newRow("connecting") << 1 << -1 << true << int(Centre::power) << true;
        QTest::newRow("on with latency") << 2 << 24 << false << int(Centre::latency) << false;
        // On without a latency: measuring, which repeats, while the history is empty; no answer,
        // which does not, once it has entries.
        QTest::newRow("on measuring") << 2 << -1 << true << int(Centre::measuring) << true;
        QTest::newRow("on without answer") << 2 << -1 << false << int(Centre::noAnswer) << false;
        QTest::newRow("disconnecting") << 3 << 42 << false << int(Centre::power) << false;
    }

    void centreAndRepeating()
    {
        QFETCH(int, state);
        QFETCH(int, latency);
        QFETCH(bool, historyEmpty);
        QFETCH(int, centre);
        QFETCH(bool, repeats);
        QCOMPARE(int(connect_orb::centre(PingOrbState(state), opt(latency), historyEmpty)), centre);
        QCOMPARE(repeating(PingOrbState(state), opt(latency), historyEmpty), repeats);
    }

    void glow_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("latency");
        QTest::addColumn<bool>("tappable");
        QTest::addColumn<bool>("hovered");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<double>("strength");
        // When on, the glow takes the quality colour at 0.24, whatever the hover or handler.
        QTest::newRow("on, excellent") << 2 << 24 << false << false << pingQualityColor(PingQuality::excellent) << 0.24;
        QTest::newRow("on, fair") << 2 << 95 << false << false << pingQualityColor(PingQuality::fair) << 0.24;
        QTest::newRow("on, measuring") << 2 << -1 << false << false << pingQualityColor(PingQuality::unknown) << 0.24;
        // Otherwise it is grey-blue at 0.14, rising to 0.19 when hovered and tappable.
        QTest::newRow("off, idle") << 0 << -1 << true << false << kGreyBlue << 0.14;
        QTest::newRow("off, hovered") << 0 << -1 << true << true << kGreyBlue << 0.19;
        // Off without a handler dims to 0.06, and hover leaves it there.
        QTest::newRow("off without handler") << 0 << -1 << false << false << kGreyBlue << 0.06;
        QTest::newRow("off without handler, hovered") << 0 << -1 << false << true << kGreyBlue << 0.06;
        QTest::newRow("connecting") << 1 << -1 << true << false << kGreyBlue << 0.14;
        QTest::newRow("connecting, focused") << 1 << -1 << true << true << kGreyBlue << 0.19;
        // Disconnecting stays at 0.14, whether or not it is hovered or tappable.
        QTest::newRow("disconnecting under the pointer") << 3 << -1 << false << true << kGreyBlue << 0.14;
    }

    void glow()
    {
        QFETCH(int, state);
        QFETCH(int, latency);
        QFETCH(bool, tappable);
        QFETCH(bool, hovered);
        QFETCH(QColor, color);
        QFETCH(double, strength);
        const Glow g = connect_orb::glow(PingOrbState(state), opt(latency), tappable, hovered);
        // QColor::rgb() returns the colour as opaque, so alpha is left out here.
        QCOMPARE(g.color.rgb(), color.rgb());
        QCOMPARE(g.strength, strength);
    }

    void powerIcon_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("tappable");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<bool>("dimmed");
        // The icon is white when off or disconnecting and mint while connecting.
        QTest::newRow("off with handler") << 0 << true << QColor(0xFA, 0xFA, 0xFA) << false;
        // The icon is dimmed below half alpha when off without a handler, or when disconnecting,
        // but never while connecting.
        QTest::newRow("off without handler") << 0 << false << QColor(0xFA, 0xFA, 0xFA) << true;
        QTest::newRow("connecting, cancel") << 1 << true << kMint << false;
        QTest::newRow("connecting without handler") << 1 << false << kMint << false;
        QTest::newRow("disconnecting") << 3 << false << QColor(0xFA, 0xFA, 0xFA) << true;
    }

    void powerIcon()
    {
        QFETCH(int, state);
        QFETCH(bool, tappable);
        QFETCH(QColor, color);
        QFETCH(bool, dimmed);
        const QColor got = powerIconColor(PingOrbState(state), tappable);
        QCOMPARE(got.rgb(), color.rgb());
        // Dimming is read only from alpha, which rgb() above ignores.
        QCOMPARE(got.alphaF() < 0.5, dimmed);
    }

    void label_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("latency");
        QTest::addColumn<int>("jitter");
        QTest::addColumn<bool>("historyEmpty");
        QTest::addColumn<bool>("tappable");
        QTest::addColumn<QString>("label");
        QTest::newRow("off with handler") << 0 << -1 << -1 << true << true << "روشن کردن اتصال";
        QTest::newRow("off without handler") << 0 << -1 << -1 << true << false << "روشن کردن اتصال، فعلاً در دسترس نیست";
        QTest::newRow("connecting with handler") << 1 << -1 << -1 << true << true << "در حال اتصال، برای لغو فعال کن";
        QTest::newRow("connecting without handler") << 1 << -1 << -1 << true << false << "در حال اتصال";
        QTest::newRow("on with latency and jitter")
            << 2 << 42 << 3 << false << false << "تأخیر ۴۲ میلیثانیه، جیتر ۳ میلیثانیه، کیفیت خوب";
        QTest::newRow("on with latency, no jitter") << 2 << 24 << -1 << false << false << "تأخیر ۲۴ میلیثانیه، کیفیت عالی";
        // A jitter of 0 is a known value and is read out; only -1 drops the jitter phrase.
        QTest::newRow("on, jitter of zero is known") << 2 << 150 << 0 << false << false << "تأخیر ۱۵۰ میلیثانیه، جیتر ۰ میلیثانیه، کیفیت ضعیف";
        // The label keeps the full 1250, while the centre text caps at 999+.
        QTest::newRow("on, above 999 the label keeps the value") << 2 << 1250 << -1 << false << false << "تأخیر ۱۲۵۰ میلیثانیه، کیفیت ضعیف";
        // On without a latency, the label follows the same history split as the centre.
        QTest::newRow("on measuring") << 2 << -1 << -1 << true << false << "اتصال برقرار است، تأخیر در حال اندازهگیری";
        QTest::newRow("on without answer") << 2 << -1 << -1 << false << false << "اتصال برقرار است، ولی جوابی از تونل نیامد";
        QTest::newRow("disconnecting") << 3 << -1 << -1 << false << false << "در حال قطع کردن";
    }

    void label()
    {
        QFETCH(int, state);
        QFETCH(int, latency);
        QFETCH(int, jitter);
        QFETCH(bool, historyEmpty);
        QFETCH(bool, tappable);
        QFETCH(QString, label);
        QCOMPARE(accessibleLabel(PingOrbState(state), opt(latency), opt(jitter), historyEmpty, tappable), label);
    }

    void centreLines()
    {
        // No jitter gives an empty string, not the prefix alone.
        QCOMPARE(jitterText(std::nullopt), QString());
        QCOMPARE(jitterText(4), QStringLiteral("جیتر ۴"));
        QCOMPARE(unitText(), QStringLiteral("میلیثانیه"));
    }
};

QTEST_GUILESS_MAIN(ConnectOrbRulesTest)
#include "connect_orb_rules_test.moc"
