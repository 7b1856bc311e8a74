// The reply box of an open conversation: replies, images from files, the connection log.
#include "support/coro_test.h"
#include "support/fake_support_backend.h"
#include "support/temp_data_dir.h"
#include "tunnel/connection_log.h"
#include "ui/support/support_panel.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

using namespace velmora;
using FieldMessages = QMap<QString, QString>;

namespace {
// Fixture that opens ticket "a", answered and with two messages, on a panel built over the fake
// backend. backend is declared before panel, so the panel is destroyed first, while the fake it
// was built from still exists.
struct OpenConversation
{
    test::FakeSupportBackend backend;
    std::unique_ptr<SupportPanel> panel;

    OpenConversation()
    {
        backend.threads.insert("a", test::ticketThread("a", TicketStatus::answered, 2));
        backend.pollHold = std::chrono::milliseconds(2000);
        // The panel is built only after thread "a" is inserted, because it opens that ticket
        // straight away.
        panel = std::make_unique<SupportPanel>(backend.sources());
        panel->openTicket("a");
    }
    // openTicket loads asynchronously; opened() waits until the panel holds the thread and returns
    // false if waitUntil gives up.
    bool opened() { return test::waitUntil([&] { return panel->openThread().has_value(); }); }
    ThreadComposer& composer() { return *panel->composer(); }
};

// The content is filler; only the size and the extension matter to the image checks.
QString writeFile(const test::TempDataDir& dir, const QString& name, qint64 size)
{
    const QString path = dir.file(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(QByteArray(size, 'x'));
    return path;
}
}

class ThreadComposerTest : public QObject
{
    Q_OBJECT
    test::TempDataDir m_dir;

private Q_SLOTS:
    void shortReplyIsRefusedAndNothingSent()
    {
        OpenConversation c;
        QVERIFY(c.opened());
        // A single letter between spaces is refused as empty, and sendNow, awaited to completion,
        // posts nothing.
        c.composer().setText(" ا ");
        QVERIFY(test::runVoidTask(c.composer().sendNow()));
        QCOMPARE(c.composer().error(), QStringLiteral("پیام خالی است"));
        QVERIFY(c.backend.posted.isEmpty());
    }

    void sentReplyEmptiesTheBoxAndShowsTheAnswer()
    {
        OpenConversation c;
        QVERIFY(c.opened());
        c.composer().setText("  هنوز پینگ بالاست\n");
        // send() starts the post and returns at once, so sending() is still true right after it.
        c.composer().send();
        QVERIFY(c.composer().sending());
        QVERIFY(test::waitUntil([&] { return !c.composer().sending(); }));
        // The .second of each posted entry is the body exactly as the backend received it.
        QCOMPARE(c.backend.posted.size(), 1);
        QCOMPARE(c.backend.posted[0].second, QStringLiteral("  هنوز پینگ بالاست\n")); // as typed
        QCOMPARE(c.composer().text(), QString());
        QCOMPARE(c.composer().error(), QString());
        // The new reply joins the two starting messages, giving three rows.
        QCOMPARE(c.panel->messageRows().size(), 3);
    }

    void refusedReplyShowsTheBodyMessageOrTheWholeMessage_data()
    {
        QTest::addColumn<FieldMessages>("fields");
        QTest::addColumn<QString>("shown");
        QMap<QString, QString> body;
        body.insert("body", "این متن فرستاده نمیشود");
        QMap<QString, QString> other;
        other.insert("subject", "ربطی ندارد");
        // Only a message for the body field replaces the overall message; a message for any other
        // field is ignored.
        QTest::newRow("body field") << body << "این متن فرستاده نمیشود";
        QTest::newRow("another field") << other << "نشد.";
        QTest::newRow("no field") << FieldMessages() << "نشد.";
    }

    void refusedReplyShowsTheBodyMessageOrTheWholeMessage()
    {
        QFETCH(FieldMessages, fields);
        QFETCH(QString, shown);
        OpenConversation c;
        QVERIFY(c.opened());
        // The failure carries a code, the overall message, HTTP status 400 and the per-field
        // messages.
        c.backend.sendFailure = ApiError("invalid_input", QStringLiteral("نشد."), 400, fields);
        c.composer().setText("سلام دوباره");
        c.composer().send();
        QVERIFY(test::waitUntil([&] { return !c.composer().sending(); }));
        QCOMPARE(c.composer().error(), shown);
        QCOMPARE(c.composer().text(), QStringLiteral("سلام دوباره")); // kept for another try
    }

    // The user leaves while the post is in flight. The post still reaches the backend, but its
    // completion must not switch the panel back to the conversation.
    void replyEndingAfterTheUserLeftDoesNotReopenIt()
    {
        OpenConversation c;
        QVERIFY(c.opened());
        c.composer().setText("سلام دوباره");
        c.composer().send();
        c.panel->back();
        // Gives the pending post time to finish before checking.
        QTest::qWait(100);
        QCOMPARE(c.backend.posted.size(), 1);
        QCOMPARE(c.panel->face(), SupportPanel::Face::List);
    }

    void imagesAreCheckedBeforeUpload_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("sentAs"); // empty: nothing uploaded
        // The limit is 2 MiB (2,097,152 bytes) and is inclusive: 3,000,000 bytes is refused before
        // any upload, while exactly 2 MiB goes through.
        QTest::newRow("3 MB") << "big.png" << qint64(3'000'000)
                              << "حجم تصویر بیشتر از 2 مگابایت است. کوچکش کن و دوباره بفرست." << "";
        QTest::newRow("exactly 2 MiB") << "shot.jpg" << qint64(2'097'152) << "" << "image/jpeg";
        QTest::newRow("empty") << "empty.webp" << qint64(0) << "این فایل خالی است." << "";
        // The extension is matched case-insensitively, and a GIF is labelled image/jpeg.
        QTest::newRow("upper-case PNG") << "SHOT.PNG" << qint64(10) << "" << "image/png";
        QTest::newRow("gif goes as jpeg") << "anim.gif" << qint64(10) << "" << "image/jpeg";
    }

    void imagesAreCheckedBeforeUpload()
    {
        QFETCH(QString, name);
        QFETCH(qint64, size);
        QFETCH(QString, error);
        QFETCH(QString, sentAs);
        OpenConversation c;
        QVERIFY(c.opened());
        const QString path = writeFile(m_dir, name, size);
        // sendImageNow runs the checks and the upload to completion, so the results can be read at
        // once.
        QVERIFY(test::runVoidTask(c.composer().sendImageNow(path)));
        QCOMPARE(c.composer().error(), error);
        QCOMPARE(c.backend.uploads.size(), sentAs.isEmpty() ? 0 : 1);
        if (!sentAs.isEmpty()) {
            QCOMPARE(c.backend.uploads[0].contentType, sentAs);
            QCOMPARE(c.backend.uploads[0].bytes.size(), size);
            QCOMPARE(c.backend.uploads[0].ticketId, QStringLiteral("a"));
            QVERIFY(!c.composer().sending());
            // A successful upload adds one message to the two the fixture started with.
            QCOMPARE(c.panel->openThread()->messages.size(), 3);
        }
    }

    void unreadableFileSendsNothing()
    {
        OpenConversation c;
        QVERIFY(c.opened());
        // sendImage takes a URL. A file that cannot be read sends nothing and, unlike an empty
        // file, sets no error.
        c.composer().sendImage(QUrl::fromLocalFile(m_dir.file("missing.png")));
        QTest::qWait(100);
        QVERIFY(c.backend.uploads.isEmpty());
        QCOMPARE(c.composer().error(), QString());
    }

    void logGoesIntoTheReply_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("log");
        QTest::addColumn<QString>("expected");
        const QString heading = "دفترچهی اتصال:";
        // withLog trims the typed text. A blank reply yields only the heading and the log, while
        // typed text is followed by one empty line before the heading.
        QTest::newRow("empty reply") << "" << "l1\nl2" << heading + "\nl1\nl2";
        QTest::newRow("blank reply") << "  \n " << "l1" << heading + "\nl1";
        QTest::newRow("typed reply") << "  سلام \n" << "l1" << "سلام\n\n" + heading + "\nl1";
        // A 4100-character log overflows the 4000-character cap; the result keeps the last 4000
        // characters, which drops the heading from the start.
        QTest::newRow("too long keeps the end") << "" << QString(4100, QChar('z')) << QString(4000, QChar('z'));
    }

    void logGoesIntoTheReply()
    {
        QFETCH(QString, typed);
        QFETCH(QString, log);
        QFETCH(QString, expected);
        QCOMPARE(ThreadComposer::withLog(typed, log), expected);
    }

    void attachingTheLogTakesItsLastSixtyLines()
    {
        // A real ConnectionLog in the temp dir is filled with 100 lines and fed to a second panel
        // through readLogTail, since the fixture's own panel has no log source.
        ConnectionLog log(m_dir.file("tunnel.log"));
        for (int i = 1; i <= 100; ++i)
            log.line(QStringLiteral("خط %1").arg(i));
        OpenConversation c;
        QVERIFY(c.opened());
        SupportSources sources = c.backend.sources();
        // The lambda captures log by reference; log is declared earlier in this scope, so it
        // outlives panel.
        sources.readLogTail = [&] { return log.readTail(); };
        SupportPanel panel(sources);
        panel.openTicket("a");
        QVERIFY(test::waitUntil([&] { return panel.openThread().has_value(); }));
        QSignalSpy replaced(panel.composer(), &ThreadComposer::textReplaced);
        panel.composer()->attachLog();
        const QString text = panel.composer()->text();
        QVERIFY(text.startsWith(QStringLiteral("دفترچهی اتصال:\n")));
        QCOMPARE(text.count('\n'), 60);
        QVERIFY(text.contains(QStringLiteral("خط 41\n")));
        QVERIFY(!text.contains(QStringLiteral("خط 40\n")));
        QVERIFY(text.endsWith(QStringLiteral("خط 100")));
        // attachLog replaces the text in one step and emits textReplaced exactly once.
        QCOMPARE(replaced.size(), 1);
        QVERIFY(panel.composer()->sending() == false && c.backend.posted.isEmpty()); // nothing sent yet
    }

    void noLogIsAnError()
    {
        OpenConversation c;
        QVERIFY(c.opened());
        c.composer().setText("سلام");
        c.composer().attachLog(); // the fake has no log
        QCOMPARE(c.composer().error(), QStringLiteral("هنوز دفترچهی اتصالی ساخته نشده."));
        // The typed text stays untouched when there is no log.
        QCOMPARE(c.composer().text(), QStringLiteral("سلام"));
    }

    void anotherConversationGetsAFreshBox()
    {
        OpenConversation c;
        // Thread "b" is added before the wait, so it exists by the time the panel opens it.
        c.backend.threads.insert("b", test::ticketThread("b"));
        QVERIFY(c.opened());
        c.composer().setText("نیمهکاره");
        c.panel->back();
        c.panel->openTicket("b");
        QVERIFY(test::waitUntil([&] { return c.panel->openThread() && c.panel->openThread()->ticket.id == "b"; }));
        // The draft typed in "a" is dropped, not carried over to "b".
        QCOMPARE(c.composer().text(), QString());
    }
};

QTEST_GUILESS_MAIN(ThreadComposerTest)
#include "thread_composer_test.moc"
