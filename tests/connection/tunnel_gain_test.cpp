/*
 * Checks how TunnelGain::of turns a latency measured before connecting (direct) and one measured
 * through the tunnel into a kind, a text and a colour. It is a data-driven QTest: rules_data
 * builds one row per case and rules runs each row through TunnelGain::of and compares every field.
 * The rows trace the edges: a difference of up to 2 ms either way counts as equal, and 3 ms or
 * more is faster or slower. A missing direct value wins over a missing tunnel value.
 */
#include "latency/monitor_palette.h"
#include "connection/tunnel_gain.h"

#include <QTest>

using namespace velmora;

// QTest columns can only hold types known to the meta-type system, so the optional and the enum
// are declared here.
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(TunnelGain::Kind)

class TunnelGainTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void rules_data()
    {
        QTest::addColumn<std::optional<int>>("direct");
        QTest::addColumn<std::optional<int>>("tunnel");
        QTest::addColumn<TunnelGain::Kind>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("color");
        // An empty optional stands for a value that was never measured.
        const std::optional<int> none;
        const QString equal = QStringLiteral("هم‌اندازه‌ی مسیر مستقیم");
        const QString slower = QStringLiteral("مسیر مستقیم سریع‌تر است");

        // savedMs is direct minus tunnel: 68 − 50 = 18, which is positive, so the tunnel is faster
        // and the text carries 18 in Persian digits.
        QTest::newRow("tunnel 18 ms faster") << std::optional(68) << std::optional(50) << TunnelGain::Kind::faster
                                             << QStringLiteral("۱۸ میلی‌ثانیه کمتر از مسیر مستقیم") << MonitorPalette::green();
        // 53 − 50 = 3 is the smallest difference that still counts as faster.
        QTest::newRow("3 ms is past the margin") << std::optional(53) << std::optional(50) << TunnelGain::Kind::faster
                                                 << QStringLiteral("۳ میلی‌ثانیه کمتر از مسیر مستقیم") << MonitorPalette::green();
        QTest::newRow("hundreds, every digit Persian") << std::optional(260) << std::optional(55) << TunnelGain::Kind::faster
                                                       << QStringLiteral("۲۰۵ میلی‌ثانیه کمتر از مسیر مستقیم") << MonitorPalette::green();
        // 52 − 50 = 2 is inside the margin, so the result is equal and not faster.
        QTest::newRow("2 ms faster counts as equal") << std::optional(52) << std::optional(50) << TunnelGain::Kind::equal
                                                     << equal << MonitorPalette::lightGrey();
        QTest::newRow("the same") << std::optional(50) << std::optional(50) << TunnelGain::Kind::equal << equal
                                  << MonitorPalette::lightGrey();
        // The margin is symmetric: 48 − 50 = −2 also counts as equal, while −3 on the next row is
        // slower.
        QTest::newRow("2 ms slower counts as equal") << std::optional(48) << std::optional(50) << TunnelGain::Kind::equal
                                                     << equal << MonitorPalette::lightGrey();
        // Slower rows share one fixed text that carries no number, unlike faster rows.
        QTest::newRow("3 ms slower") << std::optional(47) << std::optional(50) << TunnelGain::Kind::slower << slower
                                     << MonitorPalette::amber();
        QTest::newRow("much slower") << std::optional(20) << std::optional(90) << TunnelGain::Kind::slower << slower
                                     << MonitorPalette::amber();
        // Without a direct value no comparison is possible, so noDirect is chosen whatever the
        // tunnel measured.
        QTest::newRow("no value before connecting") << none << std::optional(50) << TunnelGain::Kind::noDirect
                                                    << QStringLiteral("پیش از اتصال اندازه گرفته نشد") << MonitorPalette::grey();
        // With both values missing the result is still noDirect, so the direct check comes before
        // the tunnel check.
        QTest::newRow("neither value") << none << none << TunnelGain::Kind::noDirect
                                       << QStringLiteral("پیش از اتصال اندازه گرفته نشد") << MonitorPalette::grey();
        // A direct value with no tunnel value yet means measuring, shown in the same grey as
        // noDirect.
        QTest::newRow("tunnel not measured yet") << std::optional(50) << none << TunnelGain::Kind::measuring
                                                 << QStringLiteral("در حال سنجش…") << MonitorPalette::grey();
    }

    void rules()
    {
        QFETCH(std::optional<int>, direct);
        QFETCH(std::optional<int>, tunnel);
        QFETCH(TunnelGain::Kind, kind);
        QFETCH(QString, text);
        QFETCH(QColor, color);
        const TunnelGain gain = TunnelGain::of(direct, tunnel);
        QCOMPARE(gain.kind, kind);
        QCOMPARE(gain.text, text);
        QCOMPARE(gain.color, color);
        // savedMs is only compared when both values exist, since the rows give no expected value
        // for it otherwise.
        if (direct && tunnel)
            QCOMPARE(gain.savedMs, *direct - *tunnel);
    }
};

QTEST_GUILESS_MAIN(TunnelGainTest)
#include "tunnel_gain_test.moc"
