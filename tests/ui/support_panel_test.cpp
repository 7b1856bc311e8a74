// The support panel over an in-memory backend: the list and its refresh, the faces, opening
// a conversation, and the long poll's pacing, hand-over and end.
#include "app/notices.h"
#include "app/window_activity.h"
#include "support/coro_test.h"
#include "support/fake_support_backend.h"
#include "ui/support/support_panel.h"

#include <QSignalSpy>
#include <QTest>

using namespace velmora;
using namespace std::chrono_literals;

namespace {
// Builds a 503 server_error with a default message. Tests pass their own message where they check
// the exact text shown.
ApiError refusal(const QString& message = QStringLiteral("سرور در دسترس نیست."))
{
    return ApiError(QStringLiteral("server_error"), message, 503);
}

// Opens a conversation and waits until it shows.
bool open(SupportPanel& panel, const QString& id)
{
    panel.openTicket(id);
    // Waits for the thread with this id, not just any open thread, so a late answer for another
    // conversation does not satisfy it.
    return test::waitUntil([&] { return panel.openThread() && panel.openThread()->ticket.id == id; });
}
}

// Most tests build their own FakeSupportBackend and a panel from its sources. The fake's counters
// (listCalls, pollCalls, pollsInFlight, mostPollsInFlight, pollStartsMs) therefore measure only
// that test's panel.
class SupportPanelTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Covers zero, one and three tickets: one and three expect the same text, and only zero
    // differs.
    void mainButtonNamesTheFirstConversationOrAnother_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << "پیام به پشتیبانی";
        QTest::newRow("one") << 1 << "گفتگوی تازه";
        QTest::newRow("three") << 3 << "گفتگوی تازه";
    }

    void mainButtonNamesTheFirstConversationOrAnother()
    {
        QFETCH(int, count);
        QFETCH(QString, text);
        test::FakeSupportBackend backend;
        // Tickets are named by index, so three tickets get the ids "0", "1" and "2".
        for (int i = 0; i < count; ++i)
            backend.tickets.append(test::supportTicket(QString::number(i)));
        SupportPanel panel(backend.sources());
        // Building the panel loads nothing; the list only starts loading with start.
        QVERIFY(!panel.listLoaded());
        panel.start();
        QVERIFY(test::waitUntil([&] { return panel.listLoaded(); }));
        QCOMPARE(panel.ticketRows().size(), count);
        QCOMPARE(panel.mainButtonText(), text);
        QCOMPARE(panel.face(), SupportPanel::Face::List);
    }

    void failedListShowsItsMessageUntilARetryWorks()
    {
        test::FakeSupportBackend backend;
        // While listFailure is set, list calls fail with it; reset() lets them succeed again.
        backend.listFailure = refusal();
        SupportPanel panel(backend.sources());
        panel.start();
        QVERIFY(test::waitUntil([&] { return !panel.listError().isEmpty(); }));
        QCOMPARE(panel.listError(), QStringLiteral("سرور در دسترس نیست."));
        QVERIFY(!panel.listLoaded());

        backend.listFailure.reset();
        backend.tickets.append(test::supportTicket("a"));
        panel.reloadList();
        // The error is cleared inside reloadList itself, before the new load finishes.
        QVERIFY(panel.listError().isEmpty()); // cleared as the load starts
        QVERIFY(test::waitUntil([&] { return panel.listLoaded(); }));
        QCOMPARE(panel.tickets()->size(), 1);
    }

    // The list reloads on a timer while the List face shows. A failing reload keeps the last
    // tickets and shows no error, and both the form and an open thread stop the reloads.
    void timedRefreshRunsOnlyOnTheListAndStaysSilent()
    {
        test::FakeSupportBackend backend;
        backend.tickets.append(test::supportTicket("a"));
        backend.threads.insert("a", test::ticketThread("a"));
        // Polls are held for a second, so the thread opened at the end does not spin through poll
        // answers.
        backend.pollHold = 1000ms;
        SupportPanel panel(backend.sources());
        panel.start();
        // Three list calls means the first load plus at least two timed refreshes.
        QVERIFY(test::waitUntil([&] { return backend.listCalls >= 3; }));

        // A failing refresh changes nothing on screen.
        backend.listFailure = refusal();
        const int before = backend.listCalls;
        // Two more calls after the failure is set mean at least one refresh surely ran against the
        // failing backend before the checks.
        QVERIFY(test::waitUntil([&] { return backend.listCalls >= before + 2; }));
        QVERIFY(panel.listError().isEmpty());
        QCOMPARE(panel.tickets()->size(), 1);
        backend.listFailure.reset();

        // The form and an open conversation pause it.
        panel.openForm();
        // No new call during 250 ms shows the refresh is paused while the form is up.
        int paused = backend.listCalls;
        QTest::qWait(250);
        QCOMPARE(backend.listCalls, paused);
        panel.closeForm();
        // Closing the form resumes the refresh.
        QVERIFY(test::waitUntil([&] { return backend.listCalls > paused; }));

        QVERIFY(open(panel, "a"));
        paused = backend.listCalls;
        QTest::qWait(250);
        QCOMPARE(backend.listCalls, paused);
    }

    void aConversationThatDoesNotOpenIsANotice()
    {
        test::FakeSupportBackend backend;
        backend.openFailure = refusal(QStringLiteral("گفتگو پیدا نشد."));
        SupportPanel panel(backend.sources());
        QSignalSpy notices(&Notices::instance(), &Notices::posted);
        // The panel was never started, so only the open request reaches the backend.
        panel.openTicket("gone");
        // wait returns false if no notice is posted within 2 s.
        QVERIFY(notices.wait(2000));
        QCOMPARE(notices.first().at(0).toString(), QStringLiteral("گفتگو پیدا نشد."));
        QCOMPARE(notices.first().at(1).toInt(), 4000);
        QCOMPARE(panel.face(), SupportPanel::Face::List);
    }

    void facesFollowFormThreadAndBack()
    {
        test::FakeSupportBackend backend;
        backend.threads.insert("a", test::ticketThread("a"));
        backend.pollHold = 1000ms;
        SupportPanel panel(backend.sources());
        panel.start();
        panel.openForm();
        QCOMPARE(panel.face(), SupportPanel::Face::Form);
        panel.closeForm();
        QCOMPARE(panel.face(), SupportPanel::Face::List);
        // Opening a thread switches the face to Thread and starts the poll.
        QVERIFY(open(panel, "a"));
        QCOMPARE(panel.face(), SupportPanel::Face::Thread);
        QVERIFY(panel.threadPolling());
        const int loads = backend.listCalls;
        panel.back();
        QCOMPARE(panel.face(), SupportPanel::Face::List);
        // Going back also triggers a list load, seen as a new list call.
        QVERIFY(test::waitUntil([&] { return backend.listCalls > loads; })); // back loads the list
    }

    // Nobody reads the chat while the window is in the background: the list refresh and the
    // conversation's poll pause, and catch up at once when the window is back.
    void backgroundWindowPausesThePolling()
    {
        // Created before the panel, so it is destroyed after the panel, which holds a pointer to
        // it through sources.activity.
        WindowActivity activity(nullptr);
        test::FakeSupportBackend backend;
        backend.tickets.append(test::supportTicket("a"));
        backend.threads.insert("a", test::ticketThread("a"));
        SupportSources sources = backend.sources();
        sources.activity = &activity;
        SupportPanel panel(sources);
        panel.start();
        // Two list calls show the timed refresh is running before the blur.
        QVERIFY(test::waitUntil([&] { return backend.listCalls >= 2; }));

        activity.onWindowEvent(WindowActivity::WindowEvent::blur);
        // A refresh already started when the window blurs may still complete, so the count is
        // taken only after it ends.
        QTest::qWait(100); // a refresh under way ends
        int paused = backend.listCalls;
        QTest::qWait(400);
        QCOMPARE(backend.listCalls, paused);
        activity.onWindowEvent(WindowActivity::WindowEvent::focus);
        // Regaining focus resumes the refresh.
        QVERIFY(test::waitUntil([&] { return backend.listCalls > paused; }));

        QVERIFY(open(panel, "a"));
        // Two poll calls show the thread's poll loop has cycled before the blur.
        QVERIFY(test::waitUntil([&] { return backend.pollCalls >= 2; }));
        activity.onWindowEvent(WindowActivity::WindowEvent::blur);
        QTest::qWait(300); // the pass under way ends
        paused = backend.pollCalls;
        QTest::qWait(500);
        QCOMPARE(backend.pollCalls, paused);
        activity.onWindowEvent(WindowActivity::WindowEvent::focus);
        QVERIFY(test::waitUntil([&] { return backend.pollCalls > paused; }));
        panel.back();
        QTest::qWait(300); // the last pass ends before the panel and the activity go
    }

    // A poll answer with a newer version replaces the open thread: the message count, the status
    // and the version all come from the answer.
    void pollAnswerReplacesTheOpenConversation()
    {
        test::FakeSupportBackend backend;
        backend.threads.insert("a", test::ticketThread("a", TicketStatus::waiting, 1, "v1"));
        SupportPanel panel(backend.sources());
        QVERIFY(open(panel, "a"));
        // A later poll returns this queued thread instead of no change.
        backend.queuedPollAnswer = test::ticketThread("a", TicketStatus::answered, 2, "v2");
        QVERIFY(test::waitUntil([&] { return panel.openThread()->version == "v2"; }));
        QCOMPARE(panel.messageRows().size(), 2);
        QCOMPARE(panel.threadStatus().value("text").toString(), QStringLiteral("پاسخ داده شد"));
    }

    // A poll answer for a thread no longer open must be ignored, and only one poll loop may run
    // across the switch.
    void pollAnswerForAConversationNoLongerOpenIsDropped()
    {
        test::FakeSupportBackend backend;
        backend.threads.insert("a", test::ticketThread("a"));
        backend.threads.insert("b", test::ticketThread("b", TicketStatus::waiting, 1, "b1"));
        backend.pollHold = 300ms;
        SupportPanel panel(backend.sources());
        QVERIFY(open(panel, "a"));
        // Waits until a's poll is actually pending in the fake before the late answer is queued.
        QVERIFY(test::waitUntil([&] { return backend.pollsInFlight == 1; }));
        // While a's poll is held, the user goes back and opens b; a's answer arrives late.
        backend.queuedPollAnswer = test::ticketThread("a", TicketStatus::closed, 3, "a2");
        panel.back();
        QVERIFY(open(panel, "b"));
        QVERIFY(test::waitUntil([&] { return backend.pollCalls >= 2; }));
        // b stays open with its own version, so a's closed answer was discarded.
        QCOMPARE(panel.openThread()->ticket.id, QStringLiteral("b"));
        QCOMPARE(panel.openThread()->version, QStringLiteral("b1"));
        // mostPollsInFlight is the fake's high-water mark; staying at 1 means the old loop never
        // ran beside the new one.
        QCOMPARE(backend.mostPollsInFlight, 1); // one loop carried on with b
    }

    // Each row sets the least gap between poll starts: 80 ms when the poll answers at once, 150 ms
    // when it fails at once.
    void pollIsPacedWhenAnsweredAtOnceAndWhenFailing_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::addColumn<int>("leastGapMs");
        QTest::newRow("answers at once") << false << 80;
        QTest::newRow("fails at once") << true << 150;
    }

    void pollIsPacedWhenAnsweredAtOnceAndWhenFailing()
    {
        QFETCH(bool, fails);
        QFETCH(int, leastGapMs);
        test::FakeSupportBackend backend;
        backend.threads.insert("a", test::ticketThread("a"));
        // With no hold every poll returns at once, so only the panel's own pacing spaces the
        // calls.
        backend.pollHold = 0ms;
        backend.pollFails = fails;
        SupportPanel panel(backend.sources());
        QVERIFY(open(panel, "a"));
        QVERIFY(test::waitUntil([&] { return backend.pollCalls >= 5; }));
        // Compares consecutive start times; starts at 0, 95 and 190 ms give two gaps of 95.
        for (qsizetype i = 1; i < backend.pollStartsMs.size(); ++i) {
            // The threshold is 90 % of the row's gap, 72 ms for 80 and 135 ms for 150. On failure
            // the measured gap is printed.
            const qint64 gap = backend.pollStartsMs[i] - backend.pollStartsMs[i - 1];
            // Coarse timers may fire up to 5 % early.
            QVERIFY2(gap >= leastGapMs * 0.9, qPrintable(QString::number(gap)));
        }
        // However fast the answers come, polls never overlap.
        QCOMPARE(backend.mostPollsInFlight, 1);
    }

    // Back must stop the poll, and destroying the panel with a poll pending must end it, with no
    // further calls in either case.
    void pollEndsWithTheConversationAndWithThePanel()
    {
        test::FakeSupportBackend backend;
        backend.threads.insert("a", test::ticketThread("a"));
        backend.pollHold = 100ms;
        {
            SupportPanel panel(backend.sources());
            QVERIFY(open(panel, "a"));
            panel.back();
            // threadPolling can stay true until the pass under way finishes, so the test waits for
            // it to turn false.
            QVERIFY(test::waitUntil([&] { return !panel.threadPolling(); }));
            const int calls = backend.pollCalls;
            // 300 ms is three poll holds, enough for new calls to show if the loop were still
            // running.
            QTest::qWait(300);
            QCOMPARE(backend.pollCalls, calls);

            QVERIFY(open(panel, "a"));
            QVERIFY(test::waitUntil([&] { return backend.pollsInFlight == 1; }));
        } // the page goes away with a poll held
        // The held poll must finish, taking pollsInFlight to 0, even though the panel is already
        // gone.
        QVERIFY(test::waitUntil([&] { return backend.pollsInFlight == 0; }));
        const int calls = backend.pollCalls;
        QTest::qWait(300);
        QCOMPARE(backend.pollCalls, calls);
    }

    // A closed thread still polls, so a later answer that reopens it is shown.
    void closedConversationKeepsPolling()
    {
        test::FakeSupportBackend backend;
        backend.threads.insert("a", test::ticketThread("a", TicketStatus::closed));
        backend.pollHold = 10ms;
        SupportPanel panel(backend.sources());
        QVERIFY(open(panel, "a"));
        QVERIFY(panel.threadClosed());
        QVERIFY(test::waitUntil([&] { return backend.pollCalls >= 2; }));
        backend.queuedPollAnswer = test::ticketThread("a", TicketStatus::answered, 2, "v2");
        // The queued answered status clears the closed state.
        QVERIFY(test::waitUntil([&] { return !panel.threadClosed(); }));
    }

    // A default SupportSources carries no backend, so the panel reports unavailable and start has
    // nothing to call.
    void unavailableWithoutASignedInUser()
    {
        SupportSources none;
        SupportPanel panel(none);
        QVERIFY(!panel.available());
        panel.start(); // nothing to call, nothing breaks
        QTest::qWait(50);
        QVERIFY(!panel.listLoaded());
    }
};

// A headless main, since these tests drive the panel without a window.
QTEST_GUILESS_MAIN(SupportPanelTest)
#include "support_panel_test.moc"
