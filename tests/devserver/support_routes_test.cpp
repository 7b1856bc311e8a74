// Support conversations: validation, ownership, the long poll and image uploads.
#include "support/dev_server_fixture.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QtTest>

using namespace velmora::test;

namespace {
// Builds the bytes of a real 8×8 PNG in memory, so uploads carry content whose signature matches
// "image/png" and not just a label. The same call is used again in the "png bytes labelled jpeg"
// row to check that the server looks at the content.
QByteArray pngBytes()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
}

class SupportRoutesTest : public QObject {
    Q_OBJECT
    std::unique_ptr<DevServerFixture> server;
    // Bearer token of the account logged in by init(); createTicket() and most requests run as
    // this account unless a test logs in another one.
    QString token;

    // Posts a ticket that passes validation by default and returns the thread JSON without
    // checking the status, so callers that need a failure must check it themselves.
    QJsonObject createTicket(const QString& subject = QStringLiteral("پینگ بالا"),
                             const QString& body = QStringLiteral("سلام، پینگم بالاست"))
    {
        return server->post(QStringLiteral("/api/app/support/tickets"),
                            {{QStringLiteral("subject"), subject}, {QStringLiteral("body"), body}}, token).json;
    }
    // Reads ticket.id from a thread response; a response without that shape gives an empty string,
    // which then makes later paths point at no ticket.
    static QString ticketId(const QJsonObject& thread)
    {
        return thread.value(QStringLiteral("ticket")).toObject().value(QStringLiteral("id")).toString();
    }

private slots:
    // QtTest runs init() before every test function, so each one gets a fresh server with its seed
    // data, its own clock and a new login. No ticket or lease carries over between tests.
    void init()
    {
        server = std::make_unique<DevServerFixture>();
        QVERIFY2(server->start(), qPrintable(server->error()));
        token = server->login(QStringLiteral("9121234567"));
        QVERIFY(!token.isEmpty());
    }
    void cleanup() { server.reset(); }

    // Expects exactly two conversations already in the seed for this account, one of them unread,
    // before the test creates anything.
    void listCountsUnreadConversations()
    {
        const HttpResult list = server->get(QStringLiteral("/api/app/support/tickets"), token);
        QCOMPARE(list.status, 200);
        const QJsonArray items = list.json.value(QStringLiteral("items")).toArray();
        QCOMPARE(items.size(), 2);
        QCOMPARE(list.json.value(QStringLiteral("unread")).toInt(), 1);
        // Newest first; the answered one was not read yet.
        const QJsonObject first = items.first().toObject();
        QCOMPARE(first.value(QStringLiteral("status")).toString(), QStringLiteral("answered"));
        QCOMPARE(first.value(QStringLiteral("hasUnreadForUser")).toBool(), true);
        QCOMPARE(first.value(QStringLiteral("lastSender")).toString(), QStringLiteral("admin"));
        QCOMPARE(first.value(QStringLiteral("messageCount")).toInt(), 2);

        // Opening it marks it read.
        QCOMPARE(server->get(QStringLiteral("/api/app/support/tickets/") + first.value(QStringLiteral("id")).toString(), token).status, 200);
        // Re-reading the list after the GET of a single ticket shows that opening a thread clears
        // its unread mark and drops the total from 1 to 0.
        QCOMPARE(server->get(QStringLiteral("/api/app/support/tickets"), token).json.value(QStringLiteral("unread")).toInt(), 0);
    }

    // Each row names the error text expected for each field. An empty string means that field
    // passed, so a row can show one field failing while the other is accepted.
    void newTicketIsValidatedPerField_data()
    {
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QString>("subjectError");
        QTest::addColumn<QString>("bodyError");
        QTest::newRow("both short") << QJsonObject{{"subject", "ab"}, {"body", " x "}}
                                    << "موضوع را کوتاه ولی روشن بنویس" << "پیام خالی است";
        // The subject "  ab  " fails like "ab", so the length is measured after surrounding spaces
        // are trimmed.
        QTest::newRow("spaces do not count") << QJsonObject{{"subject", "  ab  "}, {"body", "سلام"}}
                                             << "موضوع را کوتاه ولی روشن بنویس" << "";
        // 121 characters fails while limitsThemselvesPass accepts 120, so 120 is the inclusive
        // maximum. Likewise 4001 fails for the body while 4000 passes.
        QTest::newRow("subject of 121") << QJsonObject{{"subject", QString(121, u'x')}, {"body", "سلام"}}
                                        << "موضوع طولانی است" << "";
        QTest::newRow("body of 4001") << QJsonObject{{"subject", "پینگ"}, {"body", QString(4001, u'x')}}
                                      << "" << "پیام از 4000 نویسه بیشتر شده";
        QTest::newRow("missing") << QJsonObject{} << "موضوع را کوتاه ولی روشن بنویس" << "پیام خالی است";
        // Non-string JSON values get a type error per field rather than a length error.
        QTest::newRow("wrong types") << QJsonObject{{"subject", 5}, {"body", true}} << "باید متن باشد." << "باید متن باشد.";
    }
    void newTicketIsValidatedPerField()
    {
        QFETCH(QJsonObject, body);
        QFETCH(QString, subjectError);
        QFETCH(QString, bodyError);
        const HttpResult result = server->post(QStringLiteral("/api/app/support/tickets"), body, token);
        QCOMPARE(result.status, 400);
        QCOMPARE(result.code(), QStringLiteral("validation_failed"));
        QCOMPARE(result.field(QStringLiteral("subject")), subjectError);
        QCOMPARE(result.field(QStringLiteral("body")), bodyError);
    }

    void limitsThemselvesPass()
    {
        // A subject of 120 Persian letters is 240 bytes in UTF-8 yet passes, so the 120 limit
        // counts characters and not encoded bytes.
        const QJsonObject thread = createTicket(QString(120, u'س'), QString(4000, u'x'));
        QCOMPARE(thread.value(QStringLiteral("messages")).toArray().size(), 1);
        // A new thread must carry a non-empty version; the long-poll tests send it back as since=
        // to wait for a change.
        QVERIFY(!thread.value(QStringLiteral("version")).toString().isEmpty());
        QCOMPARE(thread.value(QStringLiteral("ticket")).toObject().value(QStringLiteral("status")).toString(),
                 QStringLiteral("waiting"));
    }

    void anotherAccountNeverSeesTheConversation()
    {
        const QString id = ticketId(createTicket());
        // The fixture clock moves 61 seconds before the second account logs in.
        server->clock.advanceSeconds(61);
        const QString stranger = server->login(QStringLiteral("9010000003"));
        // Every route answers a stranger with not_found rather than a permission error, so another
        // account cannot even learn that the ticket exists. The list is also empty for them.
        QCOMPARE(server->get(QStringLiteral("/api/app/support/tickets/") + id, stranger).code(), QStringLiteral("not_found"));
        QCOMPARE(server->post(QStringLiteral("/api/app/support/tickets/") + id + QStringLiteral("/messages"),
                              {{QStringLiteral("body"), QStringLiteral("سلام")}}, stranger).code(),
                 QStringLiteral("not_found"));
        QCOMPARE(server->send("POST", QStringLiteral("/api/app/support/tickets/") + id + QStringLiteral("/images"),
                              pngBytes(), stranger, "image/png").code(),
                 QStringLiteral("not_found"));
        QCOMPARE(server->get(QStringLiteral("/api/app/support/tickets"), stranger).json.value(QStringLiteral("items")).toArray().size(), 0);
    }

    void longPollAnswersAtOnceOnAChange()
    {
        const QJsonObject thread = createTicket();
        const QString id = ticketId(thread);
        const QString version = thread.value(QStringLiteral("version")).toString();
        // Support answers 150 ms into the wait; the poll returns with the answer, not after the hold.
        QTimer::singleShot(150, [&] {
            // Parented to the test object, so the manager outlives this lambda and the request can
            // complete.
            QNetworkAccessManager* network = new QNetworkAccessManager(this);
            QNetworkRequest request(QUrl(server->baseUrl() + QStringLiteral("/__dev/support/") + id + QStringLiteral("/reply")));
            request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
            network->post(request, QByteArray(R"({"body":"سلام، بررسی میکنیم","authorName":"سارا"})"));
        });
        // Only read for longPollHoldMs, the default hold time that the elapsed time must stay
        // under.
        auto options = DevServerFixture::testOptions();
        const HttpResult poll = server->get(QStringLiteral("/api/app/support/tickets/") + id + QStringLiteral("?since=") + version, token);
        QCOMPARE(poll.status, 200);
        QVERIFY2(poll.elapsedMs < options.longPollHoldMs, qPrintable(QString::number(poll.elapsedMs)));
        const QJsonArray messages = poll.json.value(QStringLiteral("messages")).toArray();
        // Two messages: the user's opening message plus the staff answer. The changed version and
        // the "answered" status show that the thread state moved too.
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages.last().toObject().value(QStringLiteral("sender")).toString(), QStringLiteral("admin"));
        QCOMPARE(messages.last().toObject().value(QStringLiteral("authorName")).toString(), QStringLiteral("سارا"));
        QVERIFY(poll.json.value(QStringLiteral("version")).toString() != version);
        QCOMPARE(poll.json.value(QStringLiteral("ticket")).toObject().value(QStringLiteral("status")).toString(),
                 QStringLiteral("answered"));
    }

    void longPollAnswers204AfterTheHold()
    {
        const QJsonObject thread = createTicket();
        const QString path = QStringLiteral("/api/app/support/tickets/") + ticketId(thread) + QStringLiteral("?since=")
                             + thread.value(QStringLiteral("version")).toString();
        // Nothing changes the ticket, so the poll waits out the whole hold and ends with 204 and
        // an empty body.
        const HttpResult poll = server->get(path, token);
        QCOMPARE(poll.status, 204);
        QVERIFY(poll.body.isEmpty());
        // The 350 ms floor proves the request was held and not answered at once.
        QVERIFY2(poll.elapsedMs >= 350, qPrintable(QString::number(poll.elapsedMs)));
    }

    // A since value that differs from the current version, including an empty one, counts as
    // stale, so the server answers with the full thread at once.
    void longPollWithAnOlderVersionAnswersAtOnce_data()
    {
        QTest::addColumn<QString>("since");
        QTest::newRow("older") << "v0";
        QTest::newRow("empty") << "";
    }
    void longPollWithAnOlderVersionAnswersAtOnce()
    {
        QFETCH(QString, since);
        const QString id = ticketId(createTicket());
        const HttpResult poll = server->get(QStringLiteral("/api/app/support/tickets/") + id + QStringLiteral("?since=") + since, token);
        QCOMPARE(poll.status, 200);
        QVERIFY(poll.elapsedMs < 300);
    }

    // Uses its own fixture with a 2000 ms hold so that a slow poll and fast requests overlap
    // clearly.
    void heldPollDoesNotHoldOtherRequests()
    {
        auto options = DevServerFixture::testOptions();
        options.longPollHoldMs = 2000;
        DevServerFixture slow(options);
        QVERIFY(slow.start());
        const QString own = slow.login(QStringLiteral("9121234567"));
        const QJsonObject thread = slow.post(QStringLiteral("/api/app/support/tickets"),
                                             {{QStringLiteral("subject"), QStringLiteral("سلام سلام")},
                                              {QStringLiteral("body"), QStringLiteral("سلام")}}, own).json;
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(slow.baseUrl() + QStringLiteral("/api/app/support/tickets/") + ticketId(thread)
                                     + QStringLiteral("?since=") + thread.value(QStringLiteral("version")).toString()));
        request.setRawHeader("authorization", "Bearer " + own.toUtf8());
        // Sent through a plain QNetworkAccessManager so it stays in flight asynchronously while
        // the fixture's requests below run one after another.
        std::unique_ptr<QNetworkReply> held(network.get(request));
        for (int i = 0; i < 5; ++i) {
            const HttpResult quick = slow.get(QStringLiteral("/api/app/me"), own);
            QCOMPARE(quick.status, 200);
            // Five /me calls each under 500 ms while the poll is still held show that one waiting
            // poll does not block the server from answering others.
            QVERIFY(quick.elapsedMs < 500);
        }
        QVERIFY(!held->isFinished());
        // A user message ends the wait too.
        slow.post(QStringLiteral("/api/app/support/tickets/") + ticketId(thread) + QStringLiteral("/messages"),
                  {{QStringLiteral("body"), QStringLiteral("یک چیز دیگر")}}, own);
        // The 1000 ms limit is well below the 2000 ms hold, so finishing in time must come from
        // the new message and not from the hold running out.
        QTRY_VERIFY_WITH_TIMEOUT(held->isFinished(), 1000);
        QCOMPARE(held->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    }

    void messageToAClosedConversationIsRefused()
    {
        const QString id = ticketId(createTicket());
        // Closes the ticket through the dev status route, which takes no user token.
        server->post(QStringLiteral("/__dev/support/") + id + QStringLiteral("/status"), {{QStringLiteral("status"), QStringLiteral("closed")}});
        const HttpResult result = server->post(QStringLiteral("/api/app/support/tickets/") + id + QStringLiteral("/messages"),
                                               {{QStringLiteral("body"), QStringLiteral("هنوز هست")}}, token);
        // 409 with ticket_closed separates a closed thread from a missing one, which would be
        // not_found.
        QCOMPARE(result.status, 409);
        QCOMPARE(result.code(), QStringLiteral("ticket_closed"));
    }

    void imageIsStoredAndServedWithItsToken()
    {
        const QString id = ticketId(createTicket());
        const QByteArray png = pngBytes();
        const HttpResult upload = server->send("POST", QStringLiteral("/api/app/support/tickets/") + id + QStringLiteral("/images"),
                                               png, token, "image/png");
        QCOMPARE(upload.status, 200);
        // The upload answers with the whole thread; the image is the last message, carrying the
        // stored path and an access token.
        const QJsonObject message = upload.json.value(QStringLiteral("messages")).toArray().last().toObject();
        const QString path = message.value(QStringLiteral("attachmentPath")).toString();
        const QString access = message.value(QStringLiteral("attachmentToken")).toString();
        QVERIFY(!path.isEmpty());
        QVERIFY(!access.isEmpty());

        // The access token is percent-encoded so that any reserved characters in it survive as the
        // t= query value.
        const HttpResult image = server->get(QStringLiteral("/media/") + path + QStringLiteral("?t=")
                                             + QString::fromLatin1(QUrl::toPercentEncoding(access)));
        QCOMPARE(image.status, 200);
        QCOMPARE(image.body, png);
        QCOMPARE(image.headers.value("content-type"), QByteArray("image/png"));
        // Without a token, or with a wrong one, the same path is refused with 403, so the token
        // alone grants access to the file.
        QCOMPARE(server->get(QStringLiteral("/media/") + path).status, 403);
        QCOMPARE(server->get(QStringLiteral("/media/") + path + QStringLiteral("?t=wrong")).status, 403);
    }

    void imagesAreChecked_data()
    {
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        // GIF is refused with 415 even though its content matches its label, because only PNG,
        // JPEG and WebP are accepted types.
        QTest::newRow("gif") << QByteArray("image/gif") << QByteArray("GIF89a....") << 415 << "فقط PNG، JPEG یا WebP میشود فرستاد.";
        QTest::newRow("empty") << QByteArray("image/png") << QByteArray() << 400 << "این فایل خالی است.";
        // 2 * 1024 * 1024 + 1 = 2,097,153 bytes is refused with 413, while
        // exactlyTwoMebibytesPasses accepts 2,097,152, so the limit is inclusive.
        QTest::newRow("one byte over 2 MiB") << QByteArray("image/jpeg") << QByteArray(2 * 1024 * 1024 + 1, 'x') << 413
                                             << "حجم تصویر بیشتر از 2 مگابایت است. کوچکش کن و دوباره بفرست.";
        // Real PNG content sent as image/jpeg is refused, so the server checks the bytes against
        // the declared type, not just the header.
        QTest::newRow("png bytes labelled jpeg") << QByteArray("image/jpeg") << pngBytes() << 415
                                                 << "محتوای فایل با نوع تصویرش جور نیست.";
    }
    void imagesAreChecked()
    {
        QFETCH(QByteArray, type);
        QFETCH(QByteArray, bytes);
        QFETCH(int, status);
        QFETCH(QString, message);
        const QString id = ticketId(createTicket());
        const HttpResult result = server->send("POST", QStringLiteral("/api/app/support/tickets/") + id + QStringLiteral("/images"),
                                               bytes, token, type);
        QCOMPARE(result.status, status);
        // The user-facing reason comes in the JSON "message" field for every refused upload.
        QCOMPARE(result.json.value(QStringLiteral("message")).toString(), message);
    }

    void exactlyTwoMebibytesPasses()
    {
        const QString id = ticketId(createTicket());
        QByteArray jpeg(2 * 1024 * 1024, 'x');
        // Replaces the first three filler bytes with a fixed prefix so the content check for
        // image/jpeg passes and only the size decides the result.
        jpeg.replace(0, 3, "\xff\xd8\xff");
        QCOMPARE(server->send("POST", QStringLiteral("/api/app/support/tickets/") + id + QStringLiteral("/images"),
                              jpeg, token, "image/jpeg").status, 200);
    }
};

// Runs the tests without a GUI application; the moc include is needed because the Q_OBJECT class
// is declared in this .cpp.
QTEST_GUILESS_MAIN(SupportRoutesTest)
#include "support_routes_test.moc"
