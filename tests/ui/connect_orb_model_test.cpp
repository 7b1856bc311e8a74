/*
 * Exercises ConnectOrbModel, the stateful object behind the orb, through its setters for orb
 * state, latency, jitter, history, hover and tappable. It then reads what those inputs produce:
 * the shown latency, centre text, ring share, glow and accessible name. A large latency change
 * counts up over time, so tests wait with QTRY macros. MotionPreference is a shared singleton, so
 * init switches reduced motion off before every case.
 */
#include "latency/ping_quality.h"
#include "ui/connect_orb_model.h"
#include "ui/motion_preference.h"

#include <QTest>

using namespace velmora;

namespace {
// A left-to-right mark; centreText places one on each side of the number.
const QString kLrm(QChar(0x200E));

// An orb that is on and already shows `latency`, its count-up finished.
void settleOn(ConnectOrbModel& model, int latency)
{
    model.setOrbState(2);
    model.setHistoryEmpty(false);
    model.setLatency(latency);
    // Waits up to five seconds for any count-up from the first latency to finish.
    QTRY_VERIFY_WITH_TIMEOUT(!model.countingUp(), 5000);
    QCOMPARE(model.shownLatency(), latency);
}
}

class ConnectOrbModelTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { MotionPreference::instance().setReduced(false); }

    void smallChangeShowsAtOnce()
    {
        ConnectOrbModel model;
        settleOn(model, 42);
        // An 8 ms move is within 15, so it shows at once without a count.
        model.setLatency(50);
        QVERIFY(!model.countingUp());
        QCOMPARE(model.shownLatency(), 50);
        QCOMPARE(model.centreText(), kLrm + "۵۰" + kLrm);
    }

    void largeChangeCountsUp()
    {
        ConnectOrbModel model;
        settleOn(model, 42);
        // An 18 ms move exceeds 15, so the shown value holds at 42 until the count runs.
        model.setLatency(60);
        QVERIFY(model.countingUp());
        QCOMPARE(model.shownLatency(), 42);
        QTRY_VERIFY_WITH_TIMEOUT(!model.countingUp(), 5000);
        QCOMPARE(model.shownLatency(), 60);
    }

    // A latency that goes away and comes back counts up again from where the count stands.
    void disappearingAndReturning()
    {
        ConnectOrbModel model;
        settleOn(model, 42);
        model.setLatency(QVariant());
        QCOMPARE(model.centre(), 2); // "—": history is not empty
        QVERIFY(model.countingUp());
        // With no latency, the count runs down to 0.
        QTRY_COMPARE_WITH_TIMEOUT(model.shownLatency(), 0, 5000);
        model.setLatency(44);
        QVERIFY(model.countingUp());
        QTRY_COMPARE_WITH_TIMEOUT(model.shownLatency(), 44, 5000);
    }

    // A small step during a count-up lands at once instead of waiting for the count.
    void smallStepDuringCountUp()
    {
        ConnectOrbModel model;
        settleOn(model, 42);
        model.setLatency(90);
        QVERIFY(model.countingUp());
        // 5 ms from the previous target of 90 is a small step, so the running count is dropped.
        model.setLatency(95);
        QVERIFY(!model.countingUp());
        QCOMPARE(model.shownLatency(), 95);
    }

    void reducedMotionJumps()
    {
        MotionPreference::instance().setReduced(true);
        ConnectOrbModel model;
        model.setOrbState(2);
        // 1250 ms caps the text at 999+, takes the poor colour and the smallest ring.
        model.setLatency(1250);
        QVERIFY(!model.countingUp());
        QCOMPARE(model.centreText(), kLrm + "۹۹۹+" + kLrm);
        QCOMPARE(model.gradeColor(), pingQualityColor(PingQuality::poor));
        QCOMPARE(model.ringShare(), 0.04);
    }

    // The ring fills only while connected with a latency; QML nulls and undefined read as none.
    void ringAndInputsFromQml()
    {
        ConnectOrbModel model;
        model.setLatency(42);
        // The default state draws no ring even with a latency.
        QCOMPARE(model.ringShare(), 0.0);
        QCOMPARE(model.centre(), 3);
        model.setOrbState(2);
        // 42 ms lies in the 40 to 80 band: 0.75 - 0.25 × 2/40 = 0.7375.
        QCOMPARE(model.ringShare(), 0.7375);
        // A QML null is stored as an invalid QVariant, the same as no latency.
        model.setLatency(QVariant::fromValue(nullptr));
        QCOMPARE(model.latency(), QVariant());
        QCOMPARE(model.centre(), 1);
        QVERIFY(model.repeating());
        QCOMPARE(model.ringShare(), 0.0);
        model.setJitter(3.4);
        // Jitter is kept as a whole number, so 3.4 reads back as 3.
        QCOMPARE(model.jitter(), QVariant(3));
    }

    void hoverCountsOnlyWhenTappable()
    {
        ConnectOrbModel model;
        model.setHovered(true);
        // Without a handler, hover adds nothing to the dim 0.06 glow; once tappable, the hover
        // glow is 0.19.
        QCOMPARE(model.glowStrength(), 0.06);
        QCOMPARE(model.accessibleName(), QStringLiteral("روشن کردن اتصال، فعلاً در دسترس نیست"));
        model.setTappable(true);
        QCOMPARE(model.glowStrength(), 0.19);
        QCOMPARE(model.accessibleName(), QStringLiteral("روشن کردن اتصال"));
    }
};

QTEST_GUILESS_MAIN(ConnectOrbModelTest)
#include "connect_orb_model_test.moc"
