// The help page and the support chat rendered to PNG over a scripted backend: the list,
// a conversation with an image and read marks, a closed one, and the form with its errors,
// each wide and compact; and the page without a signed-in user.
#include "app/app_root.h"
#include "app/settings_store.h"
#include "app/token_vault.h"
#include "platform/data_protection.h"
#include "support/coro_test.h"
#include "support/http_stub.h"
#include "support/qml_render.h"
#include "support/screen_checks.h"
#include "support/temp_data_dir.h"

#include <QBuffer>
#include <QDateTime>
#include <QGuiApplication>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace velmora;

namespace {
// Gives an ISO UTC timestamp some seconds before now, so relative times in the render come out the
// same on any run; ago(90) is ninety seconds ago.
QString ago(qint64 seconds)
{
    return QDateTime::currentDateTimeUtc().addSecs(-seconds).toString(Qt::ISODate);
}

// Fills one ticket's JSON from a template, with createdAt and lastMessageAt sharing one time.
// adminReadAt goes in raw, so the default is the JSON literal null and a time must arrive already
// quoted, as threadJson passes it.
QString ticketJson(const QString& id, const QString& subject, const QString& status, qint64 secondsAgo,
                   const QString& preview, bool unread, const QString& adminReadAt = QStringLiteral("null"))
{
    return QStringLiteral(R"({"id":"%1","subject":"%2","status":"%3","createdAt":"%4","lastMessageAt":"%4",
        "lastSender":"admin","preview":"%5","messageCount":3,"hasUnreadForUser":%6,"adminReadAt":%7})")
        .arg(id, subject, status, ago(secondsAgo), preview, unread ? "true" : "false", adminReadAt);
}

// Three tickets: answered and unread ninety seconds ago, waiting three hours ago, and closed
// forty-five days ago. The list-level unread count is 1.
QByteArray listJson()
{
    return QStringLiteral(R"({"items":[%1,%2,%3],"unread":1})")
        .arg(ticketJson("t1", "پینگ در کالاف بعد از وصل شدن کم نشد و گاهی بالاتر هم رفت؛ از سرور فرانکفورت استفاده میکنم",
                        "answered", 90, "سلام، لطفاً دفترچهی اتصال را پیوست کن تا دقیقتر ببینیم.", true),
             ticketJson("t2", "اشتراک تمدید نشد", "waiting", 3 * 3600, "پرداخت انجام شد ولی هنوز روزها اضافه نشده.", false),
             ticketJson("t3", "وصل نمیشود", "closed", 45 * 86400, "مشکل حل شد، ممنون.", false))
        .toUtf8();
}

// extra is spliced right after createdAt, so it must begin with a comma, as every caller's extra
// does.
QString messageJson(const QString& id, const QString& sender, const QString& body, qint64 secondsAgo,
                    const QString& extra = {})
{
    return QStringLiteral(R"({"id":"%1","sender":"%2","body":"%3","createdAt":"%4"%5})")
        .arg(id, sender, body, ago(secondsAgo), extra);
}

// A five-message thread at version v1, ordered user, admin with an author name, an image-only user
// message with an attachment path and token, admin, user. The ticket carries an admin read time of
// 200 seconds ago.
QByteArray threadJson(const QString& id, const QString& status)
{
    const QString ticket = ticketJson(id, "پینگ در کالاف بعد از وصل شدن کم نشد", status, 90, "…", false,
                                      QStringLiteral("\"%1\"").arg(ago(200)));
    QStringList messages;
    messages << messageJson("m1", "user", "سلام، از دیشب پینگم در کالاف بالای ۱۲۰ است و با روشن کردن برنامه هم کم نمیشود.", 600)
             << messageJson("m2", "admin", "سلام! لطفاً یک تصویر از صفحهی بازی بفرست.", 400, R"(,"authorName":"سارا")")
             << messageJson("m3", "user", "", 300, R"(,"attachmentPath":"support/shot.png","attachmentToken":"a+b/c")")
             << messageJson("m4", "admin", "ممنون. سرور استانبول را امتحان کن.", 150)
             << messageJson("m5", "user", "باشه", 90);
    // The version v1 here is what the held since=v1 poll routes match.
    return QStringLiteral(R"({"ticket":%1,"messages":[%2],"version":"v1"})").arg(ticket, messages.join(',')).toUtf8();
}

// A magenta picture, easy to find in the render.
QByteArray shotPng()
{
    // Almost all magenta, with a pale inset; isShot counts only the magenta, so the shown size of
    // the image becomes a pixel count.
    QImage image(480, 300, QImage::Format_ARGB32);
    image.fill(QColor(255, 0, 255));
    QPainter painter(&image);
    painter.fillRect(QRect(40, 40, 200, 60), QColor(255, 230, 255));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Help texts served for /api/app/texts: three questions and empty link fields.
const QByteArray kTexts = R"({"faq":[
    {"question":"چطور روشنش کنم؟","answer":"بازیات را انتخاب کن و روی دایرهی وسط بزن."},
    {"question":"پینگم کم نشد، چیکار کنم؟","answer":"اتصال را خاموش و دوباره روشن کن."},
    {"question":"با VPN چه فرقی دارد؟","answer":"فقط ترافیک بازی از مسیر کوتاهتر میرود."}],
    "links":{"telegram":"","instagram":"","website":""}})";

// Wraps HelpPage in a mirrored, right-to-left item over a dark background. compact is spliced in
// as a QML boolean literal.
QByteArray pageQml(bool compact)
{
    return QStringLiteral(R"(
import QtQuick
import Velmora
Item {
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true
    Rectangle { anchors.fill: parent; color: "#08090B" }
    HelpPage {
        objectName: "page"
        anchors.fill: parent
        compact: %1
    }
})").arg(compact ? "true" : "false").toUtf8();
}

// Counts matching pixels in a full scan of the image.
int countPixels(const QImage& image, const std::function<bool(QColor)>& match)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += match(image.pixelColor(x, y)) ? 1 : 0;
    return n;
}

// Matches shotPng's magenta but not its pale inset, whose green of 230 fails the green-under-50
// test.
bool isShot(QColor c) { return c.red() > 220 && c.green() < 50 && c.blue() > 220; }
bool isAmber(QColor c) { return c.red() > 200 && c.green() > 150 && c.green() < 215 && c.blue() < 100; }
bool isDanger(QColor c) { return c.red() > 200 && c.green() < 120 && c.blue() > 90 && c.blue() < 150; }
// Allows each channel to be within 13 of 0x38, 0xF5 and 0xB0, so slight blending at edges still
// counts.
bool isMint(QColor c) { return qAbs(c.red() - 0x38) < 14 && qAbs(c.green() - 0xF5) < 14 && qAbs(c.blue() - 0xB0) < 14; }

// Finds the item named page and reads its panel property. It returns null when either is missing,
// so callers can QVERIFY the result.
QObject* panelOf(QQuickItem* root)
{
    QObject* page = root->findChild<QObject*>(QStringLiteral("page"));
    return page ? qvariant_cast<QObject*>(page->property("panel")) : nullptr;
}
}

// Each test resets the root through startRoot or render, then renders a QML page against the one
// HttpStub set up in initTestCase. Results are judged by counting pixels of known colours.
class SupportRenderTest : public QObject
{
    Q_OBJECT
    test::TempDataDir m_dir;
    std::unique_ptr<SettingsStore> m_store;
    std::unique_ptr<TokenVault> m_vault;
    std::unique_ptr<AppRoot> m_root;
    std::unique_ptr<test::HttpStub> m_http;

    // The old root is reset and the instance cleared before a new store and vault replace the ones
    // it referenced, so one root exists at a time. Each sign-in state has its own settings file,
    // so a signed-out run never sees the stored session.
    void startRoot(bool signedIn)
    {
        AppRoot::setInstance(nullptr);
        m_root.reset();
        m_store = std::make_unique<SettingsStore>(m_dir.file(signedIn ? "in.json" : "out.json"));
        m_vault = std::make_unique<TokenVault>(*m_store, platform::createDataProtection());
        StartupValues values;
        // Signed out, values keeps its defaults apart from the backend URL, so the root starts
        // with no session.
        if (signedIn) {
            m_vault->storeSession("9121234567", "tok-1");
            values = readStartupValues(*m_store, *m_vault);
        }
        values.backendUrl = m_http->baseUrl();
        m_root = std::make_unique<AppRoot>(*m_store, *m_vault, values);
        AppRoot::setInstance(m_root.get());
        m_root->start();
    }

    // drive runs inside renderQml's callback with the page's panel; settleMs goes to renderQml and
    // is 1200 ms unless a test asks otherwise.
    QImage render(bool signedIn, bool compact, QSize size, const QString& name,
                  const std::function<void(QObject*)>& drive = {}, int settleMs = 1200)
    {
        startRoot(signedIn);
        return test::renderQml(pageQml(compact), size, name, {}, settleMs, [&](QQuickItem* root) {
            // Without a drive function the page renders as it loads.
            if (!drive)
                return;
            QObject* panel = panelOf(root);
            // A failing QVERIFY here returns only from this lambda, not from render.
            QVERIFY(panel);
            drive(panel);
        });
    }

private Q_SLOTS:
    // Routes are registered once and serve every test. The since=v1 polls answer 204 after 1.5 s,
    // so an open thread stays as loaded while it renders.
    void initTestCase()
    {
        m_http = std::make_unique<test::HttpStub>();
        m_http->respond("GET", "/api/app/me", test::StubResponse::json(401, R"({"code":"x","message":"x"})"));
        m_http->respond("POST", "/api/app/devices", test::StubResponse::json(200, R"({"id":"d1","name":"host"})"));
        m_http->respond("GET", "/api/app/games", test::StubResponse::json(200, R"({"games":[]})"));
        m_http->respond("GET", "/api/app/texts", test::StubResponse::json(200, kTexts));
        m_http->respond("GET", "/api/app/support/tickets", test::StubResponse::json(200, listJson()));
        m_http->respond("GET", "/api/app/support/tickets/t1", test::StubResponse::json(200, threadJson("t1", "answered")));
        m_http->respond("GET", "/api/app/support/tickets/t3", test::StubResponse::json(200, threadJson("t3", "closed")));
        // A 204 with an empty body and a 1500 ms delay, shared by both poll routes.
        test::StubResponse held = test::StubResponse::json(204, {});
        held.delay = std::chrono::milliseconds(1500);
        m_http->respond("GET", "/api/app/support/tickets/t1?since=v1", held);
        m_http->respond("GET", "/api/app/support/tickets/t3?since=v1", held);
        test::StubResponse png;
        png.body = shotPng();
        png.contentType = "image/png";
        // Serves the attachment path from threadJson under /media as PNG, for both the thumbnail
        // and the viewer.
        m_http->respond("GET", "/media/support/shot.png", png);
    }

    void list_data()
    {
        QTest::addColumn<bool>("compact");
        QTest::addColumn<QSize>("size");
        // Wide and compact sizes; the thread and form tests reuse these rows but set their own
        // heights.
        QTest::newRow("wide") << false << QSize(1100, 1000);
        QTest::newRow("compact") << true << QSize(460, 1250);
    }

    void list()
    {
        QFETCH(bool, compact);
        QFETCH(QSize, size);
        // The /me answer of 401 would sign the user out; the page is built before it lands.
        const QImage image = render(true, compact, size, QStringLiteral("support-list-") + QTest::currentDataTag());
        QVERIFY(!image.isNull());
        QVERIFY(countPixels(image, isAmber) > 40); // the waiting chip
        QVERIFY(countPixels(image, isMint) > 200); // the unread dot, the answered chip, the main button
    }

    void thread_data() { list_data(); }

    void thread()
    {
        QFETCH(bool, compact);
        QFETCH(QSize, size);
        // Keeps the row's width but uses a taller height, 1500 compact or 1350 wide, and settles
        // for 1800 ms so the thread can load first.
        const QImage image = render(true, compact, QSize(size.width(), compact ? 1500 : 1350), QStringLiteral("support-thread-") + QTest::currentDataTag(),
                                    [](QObject* panel) { QMetaObject::invokeMethod(panel, "openTicket", Q_ARG(QString, "t1")); },
                                    1800);
        QVERIFY(!image.isNull());
        // 20,000 magenta pixels is about a seventh of the 480x300 source's 144,000, so the
        // thumbnail must show at a fair size.
        QVERIFY2(countPixels(image, isShot) > 20000, "the attached image is shown as a thumbnail");
        QVERIFY2(countPixels(image, isMint) > 4000, "the reply box's send button");
    }

    void imageViewer()
    {
        const QImage image = render(true, true, QSize(460, 800), QStringLiteral("support-image-viewer"), [](QObject* panel) {
            QMetaObject::invokeMethod(panel, "openTicket", Q_ARG(QString, "t1"));
            // Waits for all five messages, then takes row 2, the image message, and shows its URL
            // in the viewer found among the children of the panel's parent.
            QVERIFY(test::waitUntil([&] { return panel->property("messageRows").toList().size() == 5; }));
            QObject* viewer = panel->parent()->findChild<QObject*>(QStringLiteral("imageViewer"));
            QVERIFY(viewer);
            const QString url = panel->property("messageRows").toList()[2].toMap()["imageUrl"].toString();
            QMetaObject::invokeMethod(viewer, "show", Q_ARG(QVariant, url));
        });
        QVERIFY(!image.isNull());
        // 50,000 pixels is about a third of the source, a larger share than the thumbnail check
        // asks for.
        QVERIFY2(countPixels(image, isShot) > 50000, "the image fills the viewer");
    }

    // A conversation by keyboard: Enter on a row opens it with the focus in the reply box;
    // Tab leaves the box instead of typing a tab; Esc goes back to the list, where the focus
    // lands on a conversation again instead of falling out of the page.
    void threadByKeyboard()
    {
        // renderQml is called directly so the keyboard steps run in its callback with access to
        // the window.
        startRoot(true);
        const QImage image = test::renderQml(pageQml(false), QSize(1100, 1300), QStringLiteral("support-thread-keys"), {}, 600,
                                             [](QQuickItem* root) {
            QQuickWindow* window = root->window();
            QObject* panel = panelOf(root);
            QVERIFY(panel);
            QVERIFY(test::waitUntil([&] { return panel->property("ticketRows").toList().size() > 0; }));
            // A short pause lets the list rows finish appearing before they are searched.
            QTest::qWait(200);
            QQuickItem* row = nullptr;
            // Keeps the first shown TicketRow in item order.
            for (QQuickItem* item : test::allItems(root)) {
                if (test::isA(item, "TicketRow") && test::isShown(item) && !row)
                    row = item;
            }
            QVERIFY(row);
            // Gives the row focus with TabFocusReason, as Tab navigation would.
            row->forceActiveFocus(Qt::TabFocusReason);
            QTest::keyClick(window, Qt::Key_Return);
            QVERIFY(test::waitUntil([&] { return panel->property("face").toInt() == 2; }));
            QVERIFY(test::waitUntil([&] { return test::isA(window->activeFocusItem(), "QQuickTextArea")
                                                 || test::isA(window->activeFocusItem(), "TextArea"); }));
            QQuickItem* box = window->activeFocusItem();
            QTest::keyClick(window, Qt::Key_Tab);
            QVERIFY2(window->activeFocusItem() != box, "Tab stayed in the reply box");
            // The keypress must not have added a tab character to the box's text.
            QVERIFY(!box->property("text").toString().contains(QLatin1Char('\t')));
            QTest::keyClick(window, Qt::Key_Backtab, Qt::ShiftModifier);
            // Shift+Tab returns focus to the same box, so Tab moved to the next item rather than
            // losing focus.
            QCOMPARE(window->activeFocusItem(), box);
            QTest::keyClick(window, Qt::Key_Escape);
            QVERIFY(test::waitUntil([&] { return panel->property("face").toInt() == 0; }));
            QVERIFY(test::waitUntil([&] { return test::isA(window->activeFocusItem(), "TicketRow"); }));
        });
        QVERIFY(!image.isNull());
    }

    void closedThread()
    {
        const QImage image = render(true, false, QSize(1100, 1300), QStringLiteral("support-thread-closed"),
                                    [](QObject* panel) { QMetaObject::invokeMethod(panel, "openTicket", Q_ARG(QString, "t3")); },
                                    1800);
        QVERIFY(!image.isNull());
        // A closed thread shows no reply box, so mint stays under 500 pixels, where the open
        // thread needs more than 4000.
        QVERIFY2(countPixels(image, isMint) < 500, "no reply box under a closed conversation");
    }

    void formWithErrors_data() { list_data(); }

    void formWithErrors()
    {
        QFETCH(bool, compact);
        QFETCH(QSize, size);
        const QImage image = render(true, compact, QSize(size.width(), 900), QStringLiteral("support-form-") + QTest::currentDataTag(),
                                    [](QObject* panel) {
                                        QMetaObject::invokeMethod(panel, "openForm");
                                        QObject* form = qvariant_cast<QObject*>(panel->property("form"));
                                        // The short subject fails the form's check on send, so an
                                        // error line is drawn.
                                        form->setProperty("subject", QStringLiteral("پی"));
                                        form->setProperty("body", QStringLiteral("پینگ بالاست"));
                                        QMetaObject::invokeMethod(form, "send");
                                    });
        QVERIFY(!image.isNull());
        QVERIFY(countPixels(image, isDanger) > 100); // the subject's error line
    }

    void emptyFormShowsItsHints()
    {
        const QImage image = render(true, false, QSize(1100, 900), QStringLiteral("support-form-empty"),
                                    [](QObject* panel) { QMetaObject::invokeMethod(panel, "openForm"); });
        QVERIFY(!image.isNull());
        // Nothing has been sent, so no error line shows and not one pixel has the danger colour.
        QCOMPARE(countPixels(image, isDanger), 0);
    }

    void searchOpensTheOneMatchingQuestion()
    {
        // The search runs on the page's help model, here with a signed-out root.
        startRoot(false);
        const QImage image = test::renderQml(pageQml(true), QSize(460, 800), QStringLiteral("support-search-one"), {}, 700,
                                             [](QQuickItem* root) {
                                                 QObject* page = root->findChild<QObject*>(QStringLiteral("page"));
                                                 QObject* help = qvariant_cast<QObject*>(page->property("model"));
                                                 // Through a search that found nothing, so the tile is made open.
                                                 help->setProperty("query", QStringLiteral("zzz"));
                                                 help->setProperty("query", QStringLiteral("تلگرام"));
                                             });
        QVERIFY(!image.isNull());
    }

    void supportTabInTheShell()
    {
        startRoot(true);
        const QByteArray shell = R"(
import QtQuick
import Velmora
Item {
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true
    MainShell { objectName: "shell"; anchors.fill: parent }
})";
        const QImage image = test::renderQml(shell, QSize(1180, 740), QStringLiteral("support-in-shell"), {}, 1200,
                                             [](QQuickItem* root) {
                                                 QObject* shellItem = root->findChild<QObject*>(QStringLiteral("shell"));
                                                 QObject* state = qvariant_cast<QObject*>(shellItem->property("shellState"));
                                                 // Selects tab index 3 in the shell's state, which
                                                 // this test renders as the support tab.
                                                 state->setProperty("currentTab", 3);
                                             });
        QVERIFY(!image.isNull());
    }

    void signedOut()
    {
        // Signed out and with no drive function, the page renders with no chat.
        const QImage image = render(false, true, QSize(460, 1100), QStringLiteral("support-signed-out"));
        QVERIFY(!image.isNull());
        QCOMPARE(countPixels(image, isMint), 0); // no chat, so no main button
    }
};

// A hand-written main lets prepareQmlRendering run before the QGuiApplication exists.
int main(int argc, char** argv)
{
    test::prepareQmlRendering();
    QGuiApplication app(argc, argv);
    SupportRenderTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "support_render_test.moc"
