/*
 * Checks how support tickets, ticket lists and threads are read from JSON, and how a new ticket
 * and an image attachment are checked before sending. Small helpers build a JSON object from text,
 * build a ticket object with a chosen status, and capture the message of the JsonFormatException
 * that TicketList::fromJson throws. The slots compare parsed fields, exact error messages,
 * validation maps and built media URLs against fixed expectations. Each data-driven slot reads the
 * rows of its matching _data table through QFETCH.
 */
#include "api/json_format_exception.h"
#include "api/media_url.h"
#include "api/records/ticket_list.h"
#include "api/records/ticket_thread.h"
#include "api/support_checks.h"

#include <QJsonDocument>
#include <QTest>

using namespace velmora;

namespace {
// Text that does not parse to a JSON object gives an empty object, which later reads see as
// missing fields.
QJsonObject object(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Every field but status is fixed, and status is inserted afterwards, so each test varies only
// that one field.
QJsonObject ticket(const QString& status)
{
    QJsonObject json = object("{\"id\": \"t1\", \"subject\": \"s\", \"createdAt\": \"2024-03-01T08:00:00Z\",\n"
        "        \"lastMessageAt\": \"2024-03-01T09:00:00Z\", \"lastSender\": \"support\", \"preview\": \"p\",\n"
        "        \"messageCount\": 1, \"hasUnreadForUser\": false}");
    json.insert("status", status);
    return json;
}

// Returns the parse error's message, or an empty string when the object is accepted, so a test can
// compare messages directly.
QString failure(const QJsonObject& json)
{
    try {
        TicketList::fromJson(json);
    } catch (const JsonFormatException& e) {
        return e.message();
    }
    return {};
}
}

class SupportRecordsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void ticketReading()
    {
        // The server status reopened must read as TicketStatus::waiting rather than as a value of
        // its own.
        QCOMPARE(SupportTicket::fromJson(ticket("reopened")).status, TicketStatus::waiting);
        QCOMPARE(SupportTicket::fromJson(ticket("closed")).status, TicketStatus::closed);
        // Only "admin" is support.
        QCOMPARE(SupportTicket::fromJson(ticket("answered")).lastSender, MessageSender::user);
    }

    void threadWithoutVersionReadsEmpty()
    {
        QJsonObject json = object("{\"messages\": []}");
        json.insert("ticket", ticket("waiting"));
        // A missing version and an explicit null must both read as an empty QString, so callers
        // need not tell the two apart.
        QCOMPARE(TicketThread::fromJson(json).version, QString());
        json.insert("version", QJsonValue::Null);
        QCOMPARE(TicketThread::fromJson(json).version, QString());
    }

    void listNeedsItemsAndUnread()
    {
        // Each object lacks one required field, and the message reports the absent key with null
        // as its value, the same way an explicit null is reported.
        QCOMPARE(failure(object("{\"unread\": 0}")), QString("فیلد «items» باید فهرست باشد، نه «null»"));
        QCOMPARE(failure(object("{\"items\": []}")), QString("فیلد «unread» باید عدد صحیح باشد، نه «null»"));
    }

    void newTicketChecks_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("subjectError");
        QTest::addColumn<QString>("bodyError");
        const QString okBody = "پینگ بالاست";
        QTest::newRow("fine") << "کندی بازی" << okBody << "" << "";
        // The subject is trimmed before its length is checked: two letters padded with spaces
        // fail, while " abc " in the next row passes, so three characters after trimming is
        // enough.
        QTest::newRow("two characters with spaces") << "  اب  " << okBody << "موضوع را کوتاه ولی روشن بنویس" << "";
        QTest::newRow("three characters") << " abc " << okBody << "" << "";
        QTest::newRow("120 characters") << QString(120, 'x') << okBody << "" << "";
        // With the row above, this pins the inclusive upper bound: 120 characters pass and 121
        // fail.
        QTest::newRow("121 characters") << QString(121, 'x') << okBody << "موضوع طولانی است" << "";
        // The body "  a " trims to a single character and still gets the empty-body message.
        QTest::newRow("empty body") << "کندی بازی" << "  a " << "" << "پیام خالی است";
        QTest::newRow("4000 characters") << "کندی بازی" << QString(4000, 'y') << "" << "";
        // With the row above, this sets the body limit: 4000 characters pass and 4001 fail.
        QTest::newRow("4001 characters") << "کندی بازی" << QString(4001, 'y') << "" << "پیام از 4000 نویسه بیشتر شده";
    }
    void newTicketChecks()
    {
        QFETCH(QString, subject);
        QFETCH(QString, body);
        QFETCH(QString, subjectError);
        QFETCH(QString, bodyError);
        // The result maps field names to messages, and value() on an absent key gives an empty
        // QString, so an empty expected error means the key must be absent.
        const auto errors = validateNewTicket(NewTicket{subject, body});
        QCOMPARE(errors.value("subject"), subjectError);
        QCOMPARE(errors.value("body"), bodyError);
        // The size check rules out extra keys: a row expecting only a subject error must give a
        // map with exactly one entry.
        QCOMPARE(errors.size(), int(!subjectError.isEmpty()) + int(!bodyError.isEmpty()));
        // Checking the body on its own must give the same message as the full check.
        QCOMPARE(validateBody(body).value("body"), bodyError);
    }

    void newTicketBodyIsTrimmed()
    {
        // Spaces, newline and tab are trimmed from both fields before writing, and the expected
        // bytes also fix the key order: subject, then body.
        QCOMPARE(NewTicket({"  s ", "\n b \t"}).toJson().toJson(), QByteArray("{\"subject\":\"s\",\"body\":\"b\"}"));
    }

    void images_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("error");
        // The content type comes from the extension without regard to case, so SHOT.PNG gives
        // image/png.
        QTest::newRow("upper-case png") << "SHOT.PNG" << qint64(10) << "image/png" << "";
        QTest::newRow("webp") << "a.webp" << qint64(10) << "image/webp" << "";
        QTest::newRow("jpg") << "a.jpg" << qint64(10) << "image/jpeg" << "";
        // A .gif name is expected to get image/jpeg, and image/jpeg then passes the image check.
        QTest::newRow("gif sent as jpeg") << "a.gif" << qint64(10) << "image/jpeg" << "";
        // 2097152 is 2 × 1024 × 1024, and the limit is inclusive: the next row, one byte more, is
        // refused.
        QTest::newRow("exactly 2 MiB") << "a.png" << qint64(2097152) << "image/png" << "";
        QTest::newRow("one byte more") << "a.png" << qint64(2097153) << "image/png"
                                       << "حجم تصویر بیشتر از 2 مگابایت است. کوچکش کن و دوباره بفرست.";
        // A zero size gets its own message instead of passing as under the limit.
        QTest::newRow("empty") << "a.png" << qint64(0) << "image/png" << "این فایل خالی است.";
    }
    void images()
    {
        QFETCH(QString, fileName);
        QFETCH(qint64, size);
        QFETCH(QString, type);
        QFETCH(QString, error);
        QCOMPARE(imageContentType(fileName), type);
        // validateImage returns an optional message, and value_or turns the no-error case into the
        // empty string used in the table.
        QCOMPARE(validateImage(size, type).value_or(QString()), error);
    }

    void imageTypeOutsideTheThreeIsRefusedFirst()
    {
        // With size 0 and a gif type, the type message wins over the empty-file one, so the type
        // is checked before the size.
        QCOMPARE(validateImage(0, "image/gif").value(), QString("فقط PNG، JPEG یا WebP میشود فرستاد."));
    }

    void mediaUrls()
    {
        SupportMessage message;
        // Without an attachment path no URL is built.
        QVERIFY(!mediaUrl(message, "https://api.velmora.app"));
        message.attachmentPath = "support/t1/a.png";
        // The base is given once with and once without a trailing slash, and both give a single
        // slash before media.
        QCOMPARE(mediaUrl(message, "https://api.velmora.app/").value(),
                 QString("https://api.velmora.app/media/support/t1/a.png"));
        // The token goes in the query with +, / and = percent-encoded as %2B, %2F and %3D, so it
        // survives URL decoding unchanged.
        message.attachmentToken = "ab+c/d=";
        QCOMPARE(mediaUrl(message, "https://api.velmora.app").value(),
                 QString("https://api.velmora.app/media/support/t1/a.png?t=ab%2Bc%2Fd%3D"));
    }
};

// Runs the slots under a core application with no GUI.
QTEST_GUILESS_MAIN(SupportRecordsTest)
#include "support_records_test.moc"
