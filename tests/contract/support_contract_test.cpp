// Support conversations through SupportApi against the development backend: the long poll,
// new tickets with the server's per-field messages, and images served with their token.
#include "api/api_error.h"
#include "api/media_url.h"
#include "api/support_api.h"
#include "support/coro_test.h"
#include "support/dev_server_fixture.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QTest>
#include <QTimer>

using namespace velmora;
using namespace std::chrono_literals;

namespace {
// Hold for tests that expect the server to wait out the whole long poll. The elapsed-time check
// allows 50 ms of slack, so with 400 the wait must last at least 350 ms.
const int kShortHoldMs = 400;

// Starts a fixture from the default test options with only the long-poll hold changed. The caller
// owns the returned pointer; Session::open puts it in a unique_ptr.
test::DevServerFixture* startServer(int holdMs)
{
    auto options = test::DevServerFixture::testOptions();
    options.longPollHoldMs = holdMs;
    auto* server = new test::DevServerFixture(options);
    // A start failure is recorded with the server's own error text, so the failing test shows why
    // the backend did not come up.
    if (!server->start()) {
        QTest::qFail(qPrintable(server->error()), __FILE__, __LINE__);
    }
    return server;
}

// Only subject and body are set; every other NewTicket field keeps its default.
NewTicket ticket(QString subject, QString body)
{
    NewTicket t;
    t.subject = std::move(subject);
    t.body = std::move(body);
    return t;
}

// Encodes an 8x8 solid-colour image as PNG in memory. The upload test compares these exact bytes
// with what the media route later serves.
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

class SupportContractTest : public QObject
{
    Q_OBJECT

    struct Session {
        // Members are destroyed in reverse order: thread, then api, then server. The API client
        // therefore goes away before the backend it talks to.
        std::unique_ptr<test::DevServerFixture> server;
        std::unique_ptr<SupportApi> api;
        TicketThread thread;
    };

    // A server with the given hold, a fresh account and one open conversation.
    Session open(int holdMs)
    {
        Session s;
        s.server.reset(startServer(holdMs));
        const QString token = s.server->login(QStringLiteral("9350001122"));
        s.api = std::make_unique<SupportApi>(token, s.server->baseUrl());
        // The subject is sent with surrounding spaces so the first test can check that the server
        // stores it trimmed. If creation fails, value_or leaves an empty TicketThread, so the
        // tests fail on their checks instead of dereferencing an empty optional.
        s.thread = test::runTask(s.api->createTicket(ticket(QStringLiteral("  پینگ بالا  "), QStringLiteral("سلام، پینگم بالاست."))))
                       .value_or(TicketThread{});
        return s;
    }

private Q_SLOTS:
    void newTicketIsAWholeConversationWithAVersion()
    {
        Session s = open(kShortHoldMs);
        QVERIFY(!s.thread.ticket.id.isEmpty());
        QCOMPARE(s.thread.ticket.subject, QStringLiteral("پینگ بالا")); // sent trimmed
        QCOMPARE(s.thread.messages.size(), 1);
        QCOMPARE(s.thread.messages.first().sender, MessageSender::user);
        QVERIFY(!s.thread.version.isEmpty());

        // The user's own opening message does not count as unread, so the single ticket leaves the
        // unread total at 0.
        const auto list = test::runTask(s.api->listTickets());
        QVERIFY(list);
        QCOMPARE(list->items.size(), 1);
        QCOMPARE(list->items.first().id, s.thread.ticket.id);
        QCOMPARE(list->unread, 0);
    }

    void newTicketRefusedWithMessagesPerField()
    {
        Session s = open(kShortHoldMs);
        // A two-character subject and a one-character body are both refused. ApiError::fields must
        // then carry a message under each field name.
        const auto refused = test::runTaskExpectingThrow<ApiError>(s.api->createTicket(ticket(QStringLiteral("ab"), QStringLiteral("x"))));
        QVERIFY(refused);
        // ApiError::status is optional because a refusal can come before any HTTP exchange. The
        // tunnel test's client-side validation case has no status at all.
        QCOMPARE(refused->status, std::optional<int>(400));
        QVERIFY(!refused->fields.value(QStringLiteral("subject")).isEmpty());
        QVERIFY(!refused->fields.value(QStringLiteral("body")).isEmpty());
    }

    void longPollAnswersNothingNewerAfterTheHold()
    {
        Session s = open(kShortHoldMs);
        QElapsedTimer held;
        held.start();
        // Waiting with the current version on an unchanged ticket makes the server hold for the
        // full kShortHoldMs. It then answers 204, which arrives as an empty inner optional.
        const auto answer = test::runTask(s.api->waitThread(s.thread.ticket.id, s.thread.version));
        QVERIFY(answer);
        QVERIFY(!answer->has_value()); // 204
        QVERIFY2(held.elapsed() >= kShortHoldMs - 50, qPrintable(QString::number(held.elapsed())));
    }

    void longPollWithAnOlderVersionAnswersAtOnce()
    {
        // The hold is 20 s but runTask is given 5 s. Only an immediate answer to the stale version
        // can pass.
        Session s = open(20000);
        const auto answer = test::runTask(s.api->waitThread(s.thread.ticket.id, QStringLiteral("an-older-version")), 5s);
        QVERIFY(answer && answer->has_value());
        // Nothing changed after creation, so the thread returned must carry the version
        // createTicket reported.
        QCOMPARE((*answer)->version, s.thread.version);
    }

    // The hold is long: only the change can end the wait within the test's limit.
    void longPollAnswersTheChangeAtOnce()
    {
        Session s = open(20000);
        const QString id = s.thread.ticket.id;
        auto waitAndReply = [&]() -> QCoro::Task<std::optional<TicketThread>> {
            // The wait request is made before the post and awaited only after it. The server
            // therefore sees the new message while the poll is held.
            auto waiting = s.api->waitThread(id, s.thread.version);
            co_await s.api->postMessage(id, QStringLiteral("یک پیام تازه"));
            co_return co_await std::move(waiting);
        };
        const auto answer = test::runTask(waitAndReply(), 5s);
        QVERIFY(answer && answer->has_value());
        const TicketThread& changed = **answer;
        QVERIFY(changed.version != s.thread.version);
        // There are two messages: the one sent by createTicket plus the one just posted.
        QCOMPARE(changed.messages.size(), 2);
        QCOMPARE(changed.messages.last().body, QStringLiteral("یک پیام تازه"));
    }

    void supportsAnswerEndsTheWait()
    {
        Session s = open(20000);
        const QString id = s.thread.ticket.id;
        // After 100 ms, while the wait is already held, the dev-only reply route adds a support
        // message. The lambda captures s by reference and runs inside runTask's event loop, while
        // s is still alive.
        QTimer::singleShot(100, this, [&] {
            s.server->post(QStringLiteral("/__dev/support/") + id + QStringLiteral("/reply"),
                           {{QStringLiteral("body"), QStringLiteral("بررسی میکنیم.")}});
        });
        const auto answer = test::runTask(s.api->waitThread(id, s.thread.version), 5s);
        QVERIFY(answer && answer->has_value());
        QCOMPARE((*answer)->messages.last().sender, MessageSender::admin);
        QCOMPARE((*answer)->messages.last().body, QStringLiteral("بررسی میکنیم."));
    }

    // Support's answer counts as unread in the list until the user opens the conversation.
    void unreadUntilTheConversationIsOpened()
    {
        Session s = open(kShortHoldMs);
        const QString id = s.thread.ticket.id;
        // The dev reply route inserts an admin message directly, so the list afterwards shows it
        // as unread for the user.
        s.server->post(QStringLiteral("/__dev/support/") + id + QStringLiteral("/reply"),
                       {{QStringLiteral("body"), QStringLiteral("بررسی میکنیم.")}});
        const auto before = test::runTask(s.api->listTickets());
        QVERIFY(before);
        QCOMPARE(before->unread, 1);
        QVERIFY(before->items.first().hasUnreadForUser);
        QCOMPARE(before->items.first().lastSender, MessageSender::admin);

        // Fetching the thread is what marks support's answer as read; the second listing must then
        // report 0.
        QVERIFY(test::runTask(s.api->getThread(id)));
        const auto after = test::runTask(s.api->listTickets());
        QVERIFY(after);
        QCOMPARE(after->unread, 0);
    }

    void imageIsStoredAndServedOnlyWithItsToken()
    {
        Session s = open(kShortHoldMs);
        const QByteArray png = pngBytes();
        // uploadImage answers with the whole thread, and the image is its last message.
        const auto thread = test::runTask(s.api->uploadImage(s.thread.ticket.id, png, QStringLiteral("image/png")));
        QVERIFY(thread);
        const SupportMessage& sent = thread->messages.last();
        const std::optional<QString> url = mediaUrl(sent, s.server->baseUrl());
        QVERIFY(url);
        QVERIFY(url->startsWith(s.server->baseUrl() + QStringLiteral("/media/")));
        // The fixture's get takes a path, so the base URL prefix is cut off the token-bearing
        // media URL.
        const test::HttpResult fetched = s.server->get(url->mid(s.server->baseUrl().size()));
        QCOMPARE(fetched.status, 200);
        QCOMPARE(fetched.body, png);
        // The bare attachment path, without the query mediaUrl adds, must not be served. Either
        // 403 or 404 is accepted.
        const test::HttpResult withoutToken = s.server->get(QStringLiteral("/media/") + *sent.attachmentPath);
        QVERIFY(withoutToken.status == 403 || withoutToken.status == 404);
    }
};

QTEST_GUILESS_MAIN(SupportContractTest)
#include "support_contract_test.moc"
