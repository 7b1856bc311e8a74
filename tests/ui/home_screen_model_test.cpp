// The console-sharing card on the home screen: its title, subtitle and accessible label
// from the published sharing and the console detector.
#include "app/window_activity.h"
#include "sharing/console_detector.h"
#include "sharing/sharing_values.h"
#include "support/coro_test.h"
#include "ui/home_screen_model.h"

#include <QSignalSpy>
#include <QTest>

using namespace velmora;

// Covers three things: the static row builder checked against a table, the connecting status lines
// with counters set by hand, and a live model wired to published sharing and a detector.
class HomeScreenModelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The title names a console only when sharing is active and a console is detected. Otherwise
    // it keeps the plain card title, even when a console was seen while off. The subtitle depends
    // only on the active flag, and the hotspot flag picks between the cable and hotspot wording.
    void sharingCard_data()
    {
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("hotspot");
        QTest::addColumn<QString>("console"); // empty: none detected
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("off") << false << false << "" << "اشتراک با کنسول" << "خاموش";
        QTest::newRow("a console seen while off") << false << false << "Xbox" << "اشتراک با کنسول" << "خاموش";
        QTest::newRow("on, no console yet") << true << false << "" << "اشتراک با کنسول" << "همان مسیر و همان پینگ";
        QTest::newRow("Xbox on the cable") << true << false << "Xbox" << "Xbox از کابل وصل است" << "همان مسیر و همان پینگ";
        QTest::newRow("PlayStation on the hotspot")
            << true << true << "PlayStation" << "PlayStation از هاتاسپات وصل است" << "همان مسیر و همان پینگ";
        // The name is put in front of the wording unchanged, so the generic console word also
        // works as a name.
        QTest::newRow("unknown maker") << true << false << "کنسول" << "کنسول از کابل وصل است" << "همان مسیر و همان پینگ";
    }

    void sharingCard()
    {
        QFETCH(bool, active);
        QFETCH(bool, hotspot);
        QFETCH(QString, console);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        // An empty column becomes nullopt, so the rows without a console test the absent case
        // rather than an empty name.
        const QVariantMap card = HomeScreenModel::sharingRow(
            active, hotspot, console.isEmpty() ? std::nullopt : std::optional<QString>(console));
        QCOMPARE(card.value("title").toString(), title);
        QCOMPARE(card.value("subtitle").toString(), subtitle);
        QCOMPARE(card.value("active").toBool(), active);
        // The accessible label must be the title, an Arabic comma and a space, then the subtitle.
        QCOMPARE(card.value("label").toString(), title + QStringLiteral("، ") + subtitle);
    }

    // The status line while connecting, and while a dead connection is built again.
    void connectingStatus_data()
    {
        QTest::addColumn<int>("attempt");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("hint");
        // A total of 0 is a first connection. A non-zero total with attempt 0 is a dead connection
        // found before any retry. A positive attempt adds a count in Persian digits.
        QTest::newRow("first connect") << 0 << 0 << "در حال اتصال…" << "برای لغو، دوباره روی دایره بزن";
        QTest::newRow("found dead") << 0 << 5 << "در حال وصل شدن دوباره…" << "اتصال قطع شد — برای لغو، روی دایره بزن";
        QTest::newRow("second attempt") << 2 << 5 << "در حال وصل شدن دوباره…" << "تلاش ۲ از ۵ — برای لغو، روی دایره بزن";
    }

    void connectingStatus()
    {
        QFETCH(int, attempt);
        QFETCH(int, attempts);
        QFETCH(QString, title);
        QFETCH(QString, hint);
        HomeScreenModel model;
        // The orb state is set before the counters; the expected lines are those of this state.
        model.setOrbState(1);
        model.setReconnectAttempt(attempt);
        model.setReconnectAttempts(attempts);
        QCOMPARE(model.statusTitle(), title);
        QCOMPARE(model.statusHint(), hint);
    }

    // The card follows the published sharing and the detector without anything else
    // telling it.
    void followsTheSharingAndTheDetector()
    {
        SharingValues values{nullptr};
        WindowActivity activity(nullptr); // shown and focused from the start
        // A fake scan that ignores its argument and always yields one console.
        const auto xbox = [](QString) -> QCoro::Task<QList<DetectedConsole>> {
            co_return QList<DetectedConsole>{{QStringLiteral("192.168.137.10"), QStringLiteral("7c-1e-52-aa-bb-cc")}};
        };
        ConsoleDetector detector(xbox, values, activity);
        detector.start();

        HomeScreenModel model;
        model.setSharingValues(&values);
        model.setConsoleDetector(&detector);
        QCOMPARE(model.sharing().value("title").toString(), QStringLiteral("اشتراک با کنسول"));
        QCOMPARE(model.sharing().value("subtitle").toString(), QStringLiteral("خاموش"));

        // The spy starts after wiring, so it counts only changes caused below.
        QSignalSpy changed(&model, &HomeScreenModel::inputsChanged);
        SharingState cable;
        cable.settings = ConsoleSettings::icsValues(QStringLiteral("1.1.1.1"));
        cable.adapter = QStringLiteral("Ethernet");
        // Publishing a sharing on the Ethernet adapter activates the card. The expected title uses
        // the cable wording, as the rows with hotspot false do.
        values.setCurrentSharing(cable);
        // The scan runs as a coroutine, so the test waits for the detector instead of reading it
        // at once.
        QVERIFY(test::waitUntil([&] { return detector.detected(); }));
        // Expects at least one signal for the sharing and one for the detection; more are allowed.
        QVERIFY(changed.count() >= 2);
        QCOMPARE(model.sharing().value("title").toString(), QStringLiteral("Xbox از کابل وصل است"));
        QCOMPARE(model.sharing().value("label").toString(), QStringLiteral("Xbox از کابل وصل است، همان مسیر و همان پینگ"));

        // Clearing the sharing resets the card even though the detector still holds a console.
        values.setCurrentSharing(std::nullopt);
        QCOMPARE(model.sharing().value("title").toString(), QStringLiteral("اشتراک با کنسول"));
        QVERIFY(!model.sharing().value("active").toBool());
    }
};

QTEST_GUILESS_MAIN(HomeScreenModelTest)
#include "home_screen_model_test.moc"
