/*
 * Checks the view-model helpers that turn a support ticket thread into rows and chips for the UI.
 * Threads come from the fake backend's ticketThread and supportMessage builders. The tests then
 * edit fields such as adminReadAt, authorName and the attachment fields, and read the resulting
 * QVariantMap keys. The seen mark is compared both through isSeen and through the seen key of
 * messageRows, so the two must agree.
 */
#include "support/fake_support_backend.h"
#include "ui/support/support_views.h"

#include <QTest>

using namespace velmora;

class SupportViewsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void seenOnceSupportReadAtOrAfterTheMessage_data()
    {
        QTest::addColumn<std::optional<qint64>>("readAfterSeconds"); // none: never read
        QTest::addColumn<bool>("seen");
        QTest::newRow("never read") << std::optional<qint64>() << false;
        QTest::newRow("read before it") << std::optional<qint64>(-1) << false;
        QTest::newRow("read at its time") << std::optional<qint64>(0) << true;
        QTest::newRow("read after it") << std::optional<qint64>(30) << true;
    }

    void seenOnceSupportReadAtOrAfterTheMessage()
    {
        QFETCH(std::optional<qint64>, readAfterSeconds);
        QFETCH(bool, seen);
        // The last argument is the number of starting messages, here one, so messages[0] exists
        // and its createdAt anchors the read-time offsets.
        TicketThread thread = test::ticketThread("t", TicketStatus::waiting, 1);
        const QDateTime sent = thread.messages[0].createdAt;
        // An empty optional leaves adminReadAt unset, which is the never-read case.
        if (readAfterSeconds)
            thread.ticket.adminReadAt = sent.addSecs(*readAfterSeconds);
        QCOMPARE(support_views::isSeen(thread.messages[0], thread.ticket), seen);
        // Index 0 is the only row, and its seen key must match isSeen.
        QCOMPARE(support_views::messageRows(thread, "http://h")[0].toMap().value("seen").toBool(), seen);
    }

    void messageRowsTellSidesAuthorsAndImages()
    {
        // With zero starting messages, rows 0 to 2 are exactly the three messages appended below.
        TicketThread thread = test::ticketThread("t", TicketStatus::answered, 0);
        thread.messages.append(test::supportMessage("1", MessageSender::user, "سلام"));
        SupportMessage named = test::supportMessage("2", MessageSender::admin, "جواب");
        named.authorName = QStringLiteral("سارا");
        thread.messages.append(named);
        // An empty body together with an attachment path makes this an image message.
        SupportMessage image = test::supportMessage("3", MessageSender::admin, "");
        image.attachmentPath = QStringLiteral("support/a.png");
        image.attachmentToken = QStringLiteral("x+y/z");
        thread.messages.append(image);
        // Support read the first message a minute after it was sent, so row 0 is seen, while the
        // admin rows still report not seen.
        thread.ticket.adminReadAt = thread.messages[0].createdAt.addSecs(60);

        const QVariantList rows = support_views::messageRows(thread, "http://h:1/");
        QCOMPARE(rows.size(), 3);
        const QVariantMap mine = rows[0].toMap();
        QVERIFY(mine["mine"].toBool());
        // The user's own message carries neither an author label nor an image URL.
        QCOMPARE(mine["author"].toString(), QString());
        QCOMPARE(mine["imageUrl"].toString(), QString());
        QCOMPARE(rows[1].toMap()["author"].toString(), QStringLiteral("سارا"));
        QVERIFY(!rows[1].toMap()["seen"].toBool()); // support's own messages carry no read mark
        // Without an authorName, an admin message falls back to a fixed support label.
        QCOMPARE(rows[2].toMap()["author"].toString(), QStringLiteral("پشتیبانی"));
        // The URL joins the base, without doubling its trailing slash, with media/ and the path.
        // The token is percent-encoded, so + becomes %2B and / becomes %2F.
        QCOMPARE(rows[2].toMap()["imageUrl"].toString(), QStringLiteral("http://h:1/media/support/a.png?t=x%2By%2Fz"));
    }

    void statusChips_data()
    {
        QTest::addColumn<TicketStatus>("status");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tone");
        // Each status maps to a Persian label and a tone name: warning, accent or muted.
        QTest::newRow("waiting") << TicketStatus::waiting << "منتظر پاسخ" << "warning";
        QTest::newRow("answered") << TicketStatus::answered << "پاسخ داده شد" << "accent";
        QTest::newRow("closed") << TicketStatus::closed << "بسته شده" << "muted";
    }

    void statusChips()
    {
        QFETCH(TicketStatus, status);
        QFETCH(QString, text);
        QFETCH(QString, tone);
        const QVariantMap chip = support_views::statusChip(status);
        QCOMPARE(chip["text"].toString(), text);
        QCOMPARE(chip["tone"].toString(), tone);
    }
};

QTEST_GUILESS_MAIN(SupportViewsTest)
#include "support_views_test.moc"
