// The support chat against the development backend, wired through the root as the app
// wires it: a new conversation, a reply, support's answer and read mark arriving through
// the long poll, an image served back with its token, the close, and the list after it.
#include "app/app_root.h"
#include "app/settings_store.h"
#include "app/token_vault.h"
#include "platform/data_protection.h"
#include "support/coro_test.h"
#include "support/dev_server_fixture.h"
#include "support/temp_data_dir.h"
#include "ui/support/support_panel.h"

#include <QBuffer>
#include <QImage>
#include <QTest>
#include <QUrl>

using namespace velmora;
using namespace std::chrono_literals;

namespace {
const QString kPhone = QStringLiteral("9010000071");

// Encodes a 16x16 solid image as PNG in memory. It is called twice: once to write the upload file
// and once as the expected bytes of the fetch. The byte comparison below therefore needs the same
// image to encode to the same bytes each time.
QByteArray pngBytes()
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Returns the newest message row as a map, or an empty map when the panel has no rows. Lookups on
// the result then give invalid variants instead of reading past the end of the list.
QVariantMap lastRow(const SupportPanel& panel)
{
    const QVariantList rows = panel.messageRows();
    return rows.isEmpty() ? QVariantMap() : rows.last().toMap();
}
}

// One dev server and one app root serve the whole case. initTestCase builds them, the single test
// drives a panel that reaches the backend through the root, and cleanupTestCase clears the
// instance before the root is destroyed.
class SupportPanelBackendTest : public QObject
{
    Q_OBJECT
    test::DevServerFixture m_server;
    // Holds the settings file the store writes and the image file the test uploads.
    test::TempDataDir m_dir;
    // Store, vault and root are held by pointer so they can be built in initTestCase, after the
    // server is up. The root is given references to the store and vault, and it is declared last,
    // so it is destroyed before them.
    std::unique_ptr<SettingsStore> m_store;
    std::unique_ptr<TokenVault> m_vault;
    std::unique_ptr<AppRoot> m_root;

private Q_SLOTS:
    // The server starts first because both the login token and the backend URL come from it. The
    // session is stored before readStartupValues so the root starts signed in, and the backend URL
    // is then replaced with this server's.
    void initTestCase()
    {
        // On failure the message carries the server's own error text.
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
        const QString token = m_server.login(kPhone);
        QVERIFY(!token.isEmpty());
        m_store = std::make_unique<SettingsStore>(m_dir.file("settings.json"));
        m_vault = std::make_unique<TokenVault>(*m_store, platform::createDataProtection());
        m_vault->storeSession(kPhone, token);
        StartupValues values = readStartupValues(*m_store, *m_vault);
        values.backendUrl = m_server.baseUrl();
        m_root = std::make_unique<AppRoot>(*m_store, *m_vault, values);
        // The instance is set before start, so the SupportPanel built with no arguments in the
        // test finds this root.
        AppRoot::setInstance(m_root.get());
        m_root->start();
    }

    void cleanupTestCase()
    {
        // The instance is cleared before the root is destroyed, so no later lookup gets a pointer
        // to a deleted root.
        AppRoot::setInstance(nullptr);
        m_root.reset();
    }

    // Walks one ticket through its whole life in order. Each step relies on the state the one
    // before left, so the steps cannot be reordered or split apart.
    void conversationFromStartToClose()
    {
        SupportPanel panel;
        QVERIFY(panel.available());
        panel.start();
        QVERIFY(test::waitUntil([&] { return panel.listLoaded(); }));
        QVERIFY(panel.listError().isEmpty());
        // A fresh login has no tickets, so the main button shows the text for a first
        // conversation.
        QCOMPARE(panel.ticketRows().size(), 0);
        QCOMPARE(panel.mainButtonText(), QStringLiteral("پیام به پشتیبانی"));

        // A subject the checks refuse never reaches the server.
        panel.openForm();
        // form() is dereferenced right after openForm, which only holds if openForm creates the
        // form before returning.
        NewTicketForm& form = *panel.form();
        form.setSubject(QStringLiteral("پی"));
        form.setBody(QStringLiteral("پینگ بالاست"));
        // sendNow is run to completion here, so the refusal is checked without polling. The
        // expected error text shows the short subject was stopped before any request.
        QVERIFY(test::runVoidTask(form.sendNow()));
        QCOMPARE(form.subjectError(), QStringLiteral("موضوع را کوتاه ولی روشن بنویس"));

        // The padded subject passes the checks, and the thread subject below is expected with its
        // leading and trailing spaces trimmed.
        form.setSubject(QStringLiteral("  پینگ در کالاف کم نشد "));
        form.send();
        QVERIFY(test::waitUntil([&] { return panel.face() == SupportPanel::Face::Thread; }));
        QCOMPARE(panel.threadSubject(), QStringLiteral("پینگ در کالاف کم نشد"));
        // The ticket id is kept to address the development support endpoints used below.
        const QString id = panel.openThread()->ticket.id;
        // The new thread holds only the opening message.
        QCOMPARE(panel.messageRows().size(), 1);
        QVERIFY(panel.threadPolling());

        // Nothing changes for a while: the poll's 204 answers keep the thread as it is.
        QTest::qWait(900);
        QCOMPARE(panel.messageRows().size(), 1);

        ThreadComposer& composer = *panel.composer();
        composer.setText(QStringLiteral("از دیشب پینگم بالای صد است"));
        composer.send();
        // Waiting on both the row count and the sending flag makes sure the send has fully
        // finished before the cleared text is checked.
        QVERIFY(test::waitUntil([&] { return panel.messageRows().size() == 2 && !composer.sending(); }));
        QCOMPARE(composer.text(), QString());
        // The user's reply starts unseen by support. It is row 1, which the read mark below is
        // expected to flip.
        QVERIFY(!lastRow(panel).value("seen").toBool());

        // Support answers and reads: both arrive through the long poll.
        QCOMPARE(m_server.post("/__dev/support/" + id + "/reply",
                               {{"body", QStringLiteral("سلام، بررسی میکنیم")}, {"authorName", QStringLiteral("سارا")}}).status,
                 200);
        QVERIFY(test::waitUntil([&] { return panel.messageRows().size() == 3; }, 5s));
        QCOMPARE(lastRow(panel).value("author").toString(), QStringLiteral("سارا"));
        QCOMPARE(panel.threadStatus().value("text").toString(), QStringLiteral("پاسخ داده شد"));
        // The read mark comes through the poll too, so the test waits for row 1, the user's reply,
        // to turn seen.
        QCOMPARE(m_server.post("/__dev/support/" + id + "/read").status, 200);
        QVERIFY(test::waitUntil([&] { return panel.messageRows()[1].toMap().value("seen").toBool(); }, 5s));

        // An image from a file, then fetched back from its media address.
        const QString path = m_dir.file("SHOT.PNG");
        // The file is written and closed before sendImage, so the composer reads the complete
        // bytes.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(pngBytes());
        file.close();
        composer.sendImage(QUrl::fromLocalFile(path));
        QVERIFY(test::waitUntil([&] { return panel.messageRows().size() == 4 && !composer.sending(); }, 5s));
        QVERIFY(composer.error().isEmpty());
        const QString imageUrl = lastRow(panel).value("imageUrl").toString();
        // The row's image URL must sit under this server's media path, so stripping the base URL
        // leaves the path the fixture's get expects.
        QVERIFY(imageUrl.startsWith(m_server.baseUrl() + "/media/"));
        const test::HttpResult image = m_server.get(imageUrl.mid(m_server.baseUrl().size()));
        QCOMPARE(image.status, 200);
        QCOMPARE(image.body, pngBytes());

        // Closed by support: the poll brings the status, and the list shows it after back.
        QCOMPARE(m_server.post("/__dev/support/" + id + "/status", {{"status", "closed"}}).status, 200);
        // Support closes the ticket on the server, so only the poll can bring the closed status to
        // the panel.
        QVERIFY(test::waitUntil([&] { return panel.threadClosed(); }, 5s));
        panel.back();
        QVERIFY(test::waitUntil([&] { return panel.ticketRows().size() == 1; }));
        // With one ticket in the list, the main button switches to the text for another
        // conversation.
        QCOMPARE(panel.mainButtonText(), QStringLiteral("گفتگوی تازه"));
        const QVariantMap row = panel.ticketRows().first().toMap();
        QCOMPARE(row.value("status").toMap().value("text").toString(), QStringLiteral("بسته شده"));
        // After back the poll is expected to stop; up to 3 s are allowed for a pass already under
        // way to end.
        QVERIFY(test::waitUntil([&] { return !panel.threadPolling(); }, 3s));
    }
};

// QTEST_MAIN creates the application object that the root and the panel need before any slot runs.
QTEST_MAIN(SupportPanelBackendTest)
#include "support_panel_backend_test.moc"
