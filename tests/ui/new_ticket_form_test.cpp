// The new-conversation form: its checks, the server's refusals and the hand-over to the
// conversation, through the panel that holds it.
#include "support/coro_test.h"
#include "support/fake_support_backend.h"
#include "ui/support/support_panel.h"

#include <QTest>

using namespace velmora;
using FieldMessages = QMap<QString, QString>;

class NewTicketFormTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row gives the typed subject and body and the two field errors expected after one send;
    // an empty expected error means that field passes.
    void checksStopTheSend_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("subjectError");
        QTest::addColumn<QString>("bodyError");
        const QString shortSubject = "موضوع را کوتاه ولی روشن بنویس";
        const QString emptyBody = "پیام خالی است";
        QTest::newRow("two-letter subject") << "پی" << "پینگ بالاست" << shortSubject << "";
        // Surrounding spaces are trimmed before the length check, so this subject fails just like
        // the two-letter row above.
        QTest::newRow("spaces are not counted") << "  پی  " << "پینگ بالاست" << shortSubject << "";
        QTest::newRow("one-letter body") << "پینگ" << " x " << "" << emptyBody;
        QTest::newRow("both empty") << "" << "" << shortSubject << emptyBody;
        // A 4001-letter body with no expected error; the length check at the end of the test reads
        // what was actually sent.
        QTest::newRow("body over 4000") << "پینگ" << QString(4001, QChar('a')) << "" << "";
    }

    void checksStopTheSend()
    {
        QFETCH(QString, subject);
        QFETCH(QString, body);
        QFETCH(QString, subjectError);
        QFETCH(QString, bodyError);
        test::FakeSupportBackend backend;
        // The panel is built from the fake backend's sources and owns the form; the form is taken
        // after openForm, as a user would meet it.
        SupportPanel panel(backend.sources());
        panel.openForm();
        NewTicketForm& form = *panel.form();
        form.setSubject(subject);
        form.setBody(body);
        // runVoidTask waits for sendNow to finish, so the errors and any create call are settled
        // before the checks. formError stays empty because only field checks failed.
        QVERIFY(test::runVoidTask(form.sendNow()));
        QCOMPARE(form.subjectError(), subjectError);
        QCOMPARE(form.bodyError(), bodyError);
        QCOMPARE(form.formError(), QString());
        // Typing stops at 4000, so an over-long body is cut rather than refused.
        const bool valid = subjectError.isEmpty() && bodyError.isEmpty();
        // created records each ticket the fake backend received, so a failed check must leave it
        // empty.
        QCOMPARE(backend.created.size(), valid ? 1 : 0);
        if (valid)
            QCOMPARE(backend.created[0].body.size(), 4000);
    }

    // An error stays until its own field passes the check, then goes without another send;
    // typing into an untouched field never raises one.
    void fixedFieldsLoseTheirErrors()
    {
        test::FakeSupportBackend backend;
        SupportPanel panel(backend.sources());
        panel.openForm();
        NewTicketForm& form = *panel.form();
        QVERIFY(test::runVoidTask(form.sendNow()));
        QVERIFY(!form.subjectError().isEmpty());
        QVERIFY(!form.bodyError().isEmpty());
        form.setSubject(QStringLiteral("پینگ در بازی بالا رفت"));
        QCOMPARE(form.subjectError(), QString());
        QVERIFY(!form.bodyError().isEmpty());
        // A bad subject typed after the fix raises nothing: the error comes back only with another
        // send.
        form.setSubject(QStringLiteral("پی"));
        QCOMPARE(form.subjectError(), QString());
        form.setSubject(QStringLiteral("پینگ در بازی بالا رفت"));
        form.setBody(QStringLiteral("از دیشب پینگ ۲۰۰ است"));
        QCOMPARE(form.bodyError(), QString());
        QVERIFY(form.fieldErrors().isEmpty());
        // The only send failed its checks, so nothing reached the backend.
        QCOMPARE(backend.created.size(), 0);
    }

    void typingStopsAtTheLimits()
    {
        test::FakeSupportBackend backend;
        SupportPanel panel(backend.sources());
        // The limits hold without openForm: 130 letters become 120 and 4005 become 4000, so
        // setSubject and setBody cut the text rather than refuse it.
        NewTicketForm& form = *panel.form();
        form.setSubject(QString(130, QChar('s')));
        QCOMPARE(form.subject().size(), 120);
        form.setBody(QString(4005, QChar('b')));
        QCOMPARE(form.body().size(), 4000);
    }

    void refusalShowsFieldsOrTheMessage_data()
    {
        QTest::addColumn<FieldMessages>("fields");
        QTest::addColumn<QString>("formError");
        // With a field map, the messages go to fieldErrors and formError stays empty. With an
        // empty map, the ApiError's own message becomes formError.
        QMap<QString, QString> fields;
        fields.insert("subject", "این موضوع تکراری است");
        fields.insert("body", "متن را کامل کن");
        QTest::newRow("per field") << fields << "";
        QTest::newRow("whole form") << FieldMessages() << "سرور در دسترس نیست.";
    }

    void refusalShowsFieldsOrTheMessage()
    {
        QFETCH(FieldMessages, fields);
        QFETCH(QString, formError);
        test::FakeSupportBackend backend;
        // sendFailure makes the fake backend answer the create call with this ApiError. Both rows
        // share the message and the status; only the field map differs.
        backend.sendFailure = ApiError("invalid_input", QStringLiteral("سرور در دسترس نیست."), 400, fields);
        SupportPanel panel(backend.sources());
        panel.openForm();
        NewTicketForm& form = *panel.form();
        form.setSubject("پینگ بالاست");
        form.setBody("از دیشب پینگ بالای صد است");
        // send starts the request without waiting for it, which is why sending is already true on
        // the next line and the test then polls until it clears.
        form.send();
        QVERIFY(form.sending());
        QVERIFY(test::waitUntil([&] { return !form.sending(); }));
        QCOMPARE(form.fieldErrors(), fields);
        QCOMPARE(form.formError(), formError);
        // A refusal keeps the panel on the form rather than moving to the thread.
        QCOMPARE(panel.face(), SupportPanel::Face::Form);
    }

    void sentFormOpensTheNewConversation()
    {
        test::FakeSupportBackend backend;
        backend.pollHold = std::chrono::milliseconds(1000);
        SupportPanel panel(backend.sources());
        panel.openForm();
        NewTicketForm& form = *panel.form();
        form.setSubject("  پینگ بالاست ");
        form.setBody("از دیشب پینگ بالای صد است");
        form.send();
        QVERIFY(test::waitUntil([&] { return panel.face() == SupportPanel::Face::Thread; }));
        QCOMPARE(panel.threadSubject(), QStringLiteral("پینگ بالاست"));
        QVERIFY(panel.threadPolling());
        QCOMPARE(backend.created.size(), 1);
        QCOMPARE(backend.created[0].subject, QStringLiteral("  پینگ بالاست ")); // as typed; the record trims

        // Back, then the form again: it starts empty.
        panel.back();
        panel.openForm();
        // form is the same object taken before the send. Reopening after back leaves it empty and
        // not sending, so the form is reset rather than rebuilt.
        QCOMPARE(form.subject(), QString());
        QVERIFY(!form.sending());
    }
};

QTEST_GUILESS_MAIN(NewTicketFormTest)
#include "new_ticket_form_test.moc"
