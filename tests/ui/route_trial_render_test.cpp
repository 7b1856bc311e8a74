// The route dialog and the server card rendered to PNG: the dialog compact and wide, idle
// with results and the best mark, running in probe mode, and stopping; the card with the
// connection off and on.
#include "app/window_activity.h"
#include "latency/route_trial.h"
#include "support/coro_test.h"
#include "support/qml_render.h"
#include "support/screen_checks.h"
#include "support/scripted_route_tester.h"
#include "ui/route_trial_sheet.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTest>

using namespace velmora;

namespace {

// Builds one server in the map shape the QML reads; country is always "-".
QVariantMap view(const QString& id, const QString& name, const QString& city, const QString& role, const QString& load)
{
    return {{"id", id}, {"name", name}, {"country", "-"}, {"city", city}, {"role", role}, {"load", load}};
}

// Three exits loaded free, busy and full, the third with no city, and two entry relays. The dialog
// and the server card both read this list.
QVariantList serverViews()
{
    return {view("de-fra", "فرانکفورت ۱", "فرانکفورت", "exit", "free"),
            view("tr-ist", "استانبول ۱", "استانبول", "exit", "busy"),
            view("fi-hel", "هلسینکی ۱", "", "exit", "full"),
            view("ir-thr", "تهران ۱", "تهران", "entry", "free"),
            view("ir-mhd", "مشهد ۱", "مشهد", "entry", "busy")};
}

// The sheet comes in through the given property; show() opens the dialog so the image catches it
// open.
const QByteArray kDialogQml = R"(
import QtQuick
import Velmora
Item {
    id: root
    property RouteTrialSheet given
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true
    Rectangle { anchors.fill: parent; color: "#08090B" }
    RouteTrialDialog { id: dialog; sheet: root.given }
    function show() { dialog.open() }
}
)";

// off fills both canChange and connectionOff, so the card is either changeable with the connection
// off, or fixed with the connection on.
QByteArray cardQml(bool off)
{
    return QStringLiteral(R"(
import QtQuick
import Velmora
Item {
    id: root
    property var servers
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true
    Rectangle { anchors.fill: parent; color: "#08090B" }
    SelectedGameCard {
        x: 20; y: 20
        width: parent.width - 40
        game: ({ name: "اسکایریچ آرنا", color: "#5E7BFB", initial: "S" })
        canChange: %1
        picker: Component {
            ServerCard {
                servers: root.servers
                exitId: "tr-ist"
                viaId: "ir-thr"
                connectionOff: %1
            }
        }
    }
}
)").arg(off ? "true" : "false").toUtf8();
}

int countPixels(const QImage& image, const std::function<bool(QColor)>& match)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += match(image.pixelColor(x, y)) ? 1 : 0;
    return n;
}

// Each channel within 13 of 0x38F5B0, the same mint the sheet test expects for fast results.
bool isMint(QColor c) { return qAbs(c.red() - 0x38) < 14 && qAbs(c.green() - 0xF5) < 14 && qAbs(c.blue() - 0xB0) < 14; }
// A band rather than a near match: strong red, weak green and middling blue, so 0xFF5C7A and
// shades near it count.
bool isRed(QColor c) { return c.red() > 200 && c.green() < 120 && c.blue() > 90 && c.blue() < 160; }

// The first column of the picture (from the left) that is not the page's background.
int firstDrawnColumn(const QImage& image, int y)
{
    for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        // A pixel more than 6 off the 0x08090B background in any channel counts as drawn; -1 means
        // the whole row is background.
        if (qAbs(c.red() - 0x08) > 6 || qAbs(c.green() - 0x09) > 6 || qAbs(c.blue() - 0x0B) > 6)
            return x;
    }
    return -1;
}

}

class RouteTrialRenderTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowActivity> m_activity;
    // Shared with the sheet as its tester; the test scripts the route starts and results through
    // this pointer.
    std::shared_ptr<test::ScriptedRouteTester> m_tester;
    std::unique_ptr<RouteTrialSheet> m_sheet;

    // probe sets probeAnswer on the tester; in the tunnel test false makes the routes run through
    // tunnels.
    RouteTrialSheet* makeSheet(std::optional<bool> probe)
    {
        // Each test builds its own activity, tester and sheet, replacing any left by an earlier
        // test; cleanup drops them.
        m_activity = std::make_unique<WindowActivity>(nullptr);
        m_tester = std::make_shared<test::ScriptedRouteTester>();
        m_tester->probeAnswer = probe;
        m_sheet = std::make_unique<RouteTrialSheet>(m_tester, m_activity.get());
        // Exit tr-ist with via ir-thr, so that route is the one selected before any trial.
        m_sheet->setServers(serverViews());
        m_sheet->setGameId("skyreach-arena");
        m_sheet->setGameName("اسکایریچ آرنا");
        m_sheet->setExitId("tr-ist");
        m_sheet->setViaId("ir-thr");
        return m_sheet.get();
    }

    // Routes in list order: de-fra, ir-thr>de-fra, ir-mhd>de-fra, tr-ist, …, fi-hel, …
    void finishedTrial()
    {
        m_sheet->startTrial();
        // Three exits, each direct and through each of the two relays, make nine routes and so
        // nine results. nullopt marks a blocked route, and 171 is the slow one the red count
        // expects.
        const QList<std::optional<int>> results{48, 39, 62, 34, 31, std::nullopt, 171, 96, std::nullopt};
        for (int i = 0; i < results.size(); ++i) {
            m_tester->onStart(i);
            m_tester->onResult(i, results[i]);
        }
        // Ends the probe run; the sheet then stops running on its own, which the wait below
        // detects.
        m_tester->endProbeTrial();
        QVERIFY(test::waitUntil([&] { return !m_sheet->running(); }));
    }

    QImage renderDialog(QSize size, const QString& name, const std::function<void(QQuickItem*)>& then = {})
    {
        // The sheet is passed as the given property and 600 goes to renderQml. The callback opens
        // the dialog before running any extra step.
        return test::renderQml(kDialogQml, size, name, {{"given", QVariant::fromValue<QObject*>(m_sheet.get())}}, 600,
                               [&](QQuickItem* item) {
                                   QMetaObject::invokeMethod(item, "show");
                                   if (then)
                                       then(item);
                               });
    }

private Q_SLOTS:
    // releaseAll lets any scripted call still held finish, and the 1 ms wait lets queued events
    // run. Then the sheet goes first, since it holds the tester and the activity.
    void cleanup()
    {
        if (m_tester)
            m_tester->releaseAll();
        QTest::qWait(1);
        m_sheet.reset();
        m_tester.reset();
        m_activity.reset();
    }

    void wideIdleWithResults()
    {
        makeSheet(true);
        finishedTrial();
        const QImage image = renderDialog(QSize(1100, 820), "route-dialog-wide-results");
        QVERIFY(!image.isNull());
        QVERIFY(countPixels(image, isMint) > 300); // best badge, selected row, choose button
        QVERIFY(countPixels(image, isRed) > 50);   // the blocked chips and the slow route
        // A centred panel of 62 % of the width: 682 px, so about 209 px of page on the left.
        const int left = firstDrawnColumn(image, image.height() / 2);
        QVERIFY2(left > 180 && left < 240, qPrintable(QString::number(left)));
    }

    void compactIdleWithResults()
    {
        makeSheet(true);
        finishedTrial();
        const QImage image = renderDialog(QSize(460, 900), "route-dialog-compact-results");
        QVERIFY(!image.isNull());
        QVERIFY(countPixels(image, isMint) > 300);
    }

    void wideRunningInProbeMode()
    {
        makeSheet(true);
        m_sheet->startTrial();
        // Six of the nine routes start and three finish, one of them blocked, so the render shows
        // results, a blocked mark and spinners together.
        for (int i = 0; i < 6; ++i)
            m_tester->onStart(i);
        m_tester->onResult(1, 39);
        m_tester->onResult(3, 34);
        m_tester->onResult(5, std::nullopt);
        const QImage image = renderDialog(QSize(1100, 820), "route-dialog-wide-running");
        QVERIFY(!image.isNull());
    }

    void compactStopping()
    {
        makeSheet(true);
        m_sheet->startTrial();
        for (int i = 0; i < 6; ++i)
            m_tester->onStart(i);
        m_tester->onResult(0, 48);
        m_tester->onResult(4, 31);
        // Stopping while routes are still started leaves the sheet in its stopping state for the
        // render.
        m_sheet->stopTrial();
        const QImage image = renderDialog(QSize(460, 900), "route-dialog-compact-stopping");
        QVERIFY(!image.isNull());
    }

    void wideRunningThroughTunnels()
    {
        makeSheet(false);
        m_sheet->startTrial();
        // Answers the first tunnel call with 52 ms, so one route shows a result while the trial
        // runs.
        m_tester->answerTunnel(52);
        const QImage image = renderDialog(QSize(760, 700), "route-dialog-narrow-wide-tunnel");
        QVERIFY(!image.isNull());
        // 62 % of 760 is below the floor: the panel is 472 px wide.
        const int left = firstDrawnColumn(image, image.height() / 2);
        // (760 - 472) / 2 = 144, so the first drawn column should sit near 144.
        QVERIFY2(left > 130 && left < 160, qPrintable(QString::number(left)));
    }

    // The routes by keyboard: the dialog opens with the first route focused, its ring drawn
    // whole inside the list; Down and Up move between the rows, and the list scrolls to keep
    // the focused one in view, like every other list.
    void routesByKeyboard()
    {
        makeSheet(true);
        finishedTrial();
        // Only 430 px high, so the list cannot show every row and must scroll as the focus moves.
        const QImage image = renderDialog(QSize(1100, 430), "route-dialog-keys", [](QQuickItem* root) {
            QQuickWindow* window = root->window();
            // Gives the dialog time to open and settle its focus before the focused item is read.
            QTest::qWait(400);
            QQuickItem* list = nullptr;
            // The last shown ListView found in the item tree is taken as the route list.
            for (QQuickItem* item : test::allItems(window->contentItem())) {
                if (test::isA(item, "QQuickListView") && test::isShown(item))
                    list = item;
            }
            QVERIFY(list);
            const auto focusedRow = [&] {
                QQuickItem* focused = window->activeFocusItem();
                return test::isA(focused, "RouteTrialRow") ? focused : nullptr;
            };
            const auto ringInside = [&](QQuickItem* row) {
                // The ring is the row grown by 3 px on each side and mapped into the list; half a
                // pixel of slack allows for rounding.
                const QRectF ring = row->mapRectToItem(list, QRectF(-3, -3, row->width() + 6, row->height() + 6));
                return ring.top() >= -0.5 && ring.bottom() <= list->height() + 0.5 && ring.left() >= -0.5
                       && ring.right() <= list->width() + 0.5;
            };
            QQuickItem* first = focusedRow();
            QVERIFY2(first, "the dialog opens with the first route focused");
            QVERIFY(test::focusRingShown(first));
            QVERIFY2(ringInside(first), "the first row's ring is cut by the list");
            // seen makes sure each Down reaches a row that has not been focused before.
            QSet<QQuickItem*> seen{first};
            const int rows = list->property("count").toInt();
            QVERIFY(rows > 5);
            for (int i = 1; i < rows; ++i) {
                QTest::keyClick(window, Qt::Key_Down);
                QTest::qWait(30);
                QQuickItem* row = focusedRow();
                QVERIFY2(row && !seen.contains(row), qPrintable(QStringLiteral("Down %1 reached no new row").arg(i)));
                seen.insert(row);
                QVERIFY2(ringInside(row), qPrintable(QStringLiteral("row %1 is out of view").arg(i)));
            }
            // Up as many times as Down must return to the first row. The rows are compared by key,
            // because after scrolling the ListView may show it with a different delegate item.
            for (int i = 1; i < rows; ++i)
                QTest::keyClick(window, Qt::Key_Up);
            QTest::qWait(30);
            QQuickItem* back = focusedRow();
            QVERIFY(back);
            QVERIFY(ringInside(back));
            QCOMPARE(back->property("key"), first->property("key"));
        });
        QVERIFY(!image.isNull());
    }

    void serverCardOff()
    {
        // With the connection off, the card can change and its button is enabled.
        const QImage image = test::renderQml(cardQml(true), QSize(460, 260), "server-card-off", {{"servers", serverViews()}});
        QVERIFY(!image.isNull());
        // The button sits at the left edge: its label and icon are mint.
        QVERIFY(countPixels(image.copy(0, 0, image.width() / 2, image.height()), isMint) > 40);
    }

    void serverCardOnWithTheButtonDisabled()
    {
        const QImage image = test::renderQml(cardQml(false), QSize(460, 260), "server-card-on", {{"servers", serverViews()}});
        QVERIFY(!image.isNull());
        QCOMPARE(countPixels(image.copy(0, 0, image.width() / 2, image.height()), isMint), 0); // greyed out
    }
};

int main(int argc, char** argv)
{
    // Rendering is prepared before the QGuiApplication is created, which is why main is written
    // out.
    test::prepareQmlRendering();
    QGuiApplication app(argc, argv);
    RouteTrialRenderTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "route_trial_render_test.moc"
