/*
 * Tests WindowActivity, which combines whether the window is shown, whether it is focused and a
 * count of holds into one active value. The pure rule is checked first through the static compute.
 * Then a live object is checked: changed fires only on real flips, lower() stops at zero, and
 * lifecycle states feed it. LingeringActivityHold is shown to keep a single hold across busy
 * bursts and let it go after a delay. Last, QML is shown to read the process-wide instance.
 */
#include "app/lingering_activity_hold.h"
#include "app/window_activity.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>

using namespace velmora;
using E = WindowActivity::WindowEvent;

class WindowActivityTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void valueOverInputs_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<int>("holds");
        // The rows bear out the rule: the value is true only when shown and either focused or
        // holding at least one hold. In "hidden focused held", hiding wins over both.
        QTest::addColumn<bool>("expected");
        QTest::newRow("shown focused") << true << true << 0 << true;
        QTest::newRow("shown blurred") << true << false << 0 << false;
        QTest::newRow("shown blurred held") << true << false << 1 << true;
        QTest::newRow("hidden focused held") << false << true << 2 << false;
        QTest::newRow("hidden") << false << false << 0 << false;
    }
    void valueOverInputs()
    {
        QFETCH(bool, shown);
        QFETCH(bool, focused);
        QFETCH(int, holds);
        QFETCH(bool, expected);
        // compute is static, so the rule is checked without an object and without signals.
        QCOMPARE(WindowActivity::compute(shown, focused, holds), expected);
    }

    void notifiesOnlyOnChange()
    {
        // A fresh object starts shown and focused with no holds, so its value is already true and
        // the focus below emits nothing.
        WindowActivity activity(nullptr);
        QSignalSpy spy(&activity, &WindowActivity::changed);
        activity.onWindowEvent(E::focus);          // already true
        QCOMPARE(spy.count(), 0);
        activity.onWindowEvent(E::blur);
        QCOMPARE(spy.count(), 1);
        activity.raise();                          // held while in the background
        // The window is blurred, so raise() is the one input holding it active and the value flips
        // back to true: the second signal.
        QCOMPARE(spy.count(), 2);
        QVERIFY(activity.value());
        activity.onWindowEvent(E::minimize);       // hidden beats holding
        QVERIFY(!activity.value());
        activity.onWindowEvent(E::restore);        // restore means shown and focused
        QVERIFY(activity.value());
        // Minimize and restore each flip the value once, so four flips give exactly four signals.
        QCOMPARE(spy.count(), 4);
    }

    void lowerAtZeroStaysZeroAndLifecycleFeeds()
    {
        WindowActivity activity(nullptr);
        // Lowering with no holds must not go negative, or a later raise() would leave the value
        // false.
        activity.lower();
        QCOMPARE(activity.holds(), 0);
        // Inactive clears only focus, and with no holds the value drops. Hidden clears shown.
        // Active sets both again.
        activity.onLifecycleState(Qt::ApplicationInactive);
        QVERIFY(!activity.value());
        activity.onLifecycleState(Qt::ApplicationHidden);
        QVERIFY(!activity.shown());
        activity.onLifecycleState(Qt::ApplicationActive);
        QVERIFY(activity.value());
    }

    // Busy bursts keep one hold; it goes a little after the last one ends, at once on release.
    void lingeringHoldSpansBursts()
    {
        WindowActivity activity(nullptr);
        {
            // Linger of 60 ms: after the last busy burst ends, the hold stays this long before it
            // is dropped.
            LingeringActivityHold hold(activity, std::chrono::milliseconds(60));
            hold.setBusy(true);
            // A repeated setBusy(true) while already busy adds no second hold.
            hold.setBusy(true);
            QCOMPARE(activity.holds(), 1);
            hold.setBusy(false);
            // 20 ms is inside the 60 ms linger, so the next burst reuses the pending hold.
            QTest::qWait(20);
            hold.setBusy(true);                    // back within the linger: still the one hold
            // 80 ms is past the linger, but the hold is busy again, so it must still be there.
            QTest::qWait(80);
            QCOMPARE(activity.holds(), 1);
            hold.setBusy(false);
            // The hold goes about 60 ms after this; QTRY polls until the count reaches zero or
            // 1000 ms pass.
            QTRY_COMPARE_WITH_TIMEOUT(activity.holds(), 0, 1000);
            hold.setBusy(true);
            hold.setBusy(false);
            // releaseNow drops the lingering hold at once, without waiting out the 60 ms.
            hold.releaseNow();
            QCOMPARE(activity.holds(), 0);
            // Left busy on purpose, so only the destructor at the end of the scope can release the
            // hold.
            hold.setBusy(true);
        }
        QCOMPARE(activity.holds(), 0);             // the destructor lets go too
    }

    // QML reads the one process-wide value, the one the window events feed.
    void qmlSeesTheProcessWideValue()
    {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        // The inline component binds to WindowActivity.active from the Velmora module; an empty
        // URL is enough for data given inline.
        component.setData("import QtQml\nimport Velmora\nQtObject { property bool active: WindowActivity.active }", QUrl());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        // This is the same singleton the QML binding reads. It is driven to restore first because
        // earlier use may have left it in any state.
        WindowActivity& activity = WindowActivity::instance();
        activity.onWindowEvent(E::restore);
        QVERIFY(object->property("active").toBool());
        activity.onWindowEvent(E::minimize);
        QVERIFY(!object->property("active").toBool());
        activity.onWindowEvent(E::restore);
        QVERIFY(object->property("active").toBool());
    }
};

// GUI-less main: only QCoreApplication is built. The moc include is needed because the Q_OBJECT
// class is defined in this .cpp.
QTEST_GUILESS_MAIN(WindowActivityTest)
#include "window_activity_test.moc"
