// The settings tab rendered to PNG: the account section in both layouts with an active
// and an ended plan, the about page, and the compact list.
#include "app/app_root.h"
#include "app/settings_store.h"
#include "app/token_vault.h"
#include "platform/data_protection.h"
#include "support/coro_test.h"
#include "support/http_stub.h"
#include "support/qml_render.h"
#include "support/screen_checks.h"
#include "support/temp_data_dir.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QAccessible>
#include <QTest>
#include <functional>

using namespace velmora;
using namespace std::chrono_literals;

namespace {
// Dates are computed from the current time, so each run sees the same plan state whatever its day.
// Active means started 10 days ago and expiring in 20 days plus an hour; ended means started 31
// days ago and expired an hour ago.
QByteArray profileJson(bool active)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QDateTime started = now.addDays(active ? -10 : -31);
    const QDateTime expires = active ? now.addDays(20).addSecs(3600) : now.addSecs(-3600);
    // %1 and %2 receive the start and expiry as ISO dates, and all other profile fields are fixed.
    return QStringLiteral(R"({"id":"u1","phone":"9121234567","status":"active","createdAt":"2025-03-20T21:00:00Z",
        "subscription":{"planId":"p1","planTitle":"اشتراک یکماهه","startedAt":"%1","expiresAt":"%2"},
        "totalMinutes":754,"totalSessions":38,"averagePingImprovement":31.6})")
        .arg(started.toString(Qt::ISODate), expires.toString(Qt::ISODate))
        .toUtf8();
}

// White at half opacity, given as a colour text, over black.
const QByteArray kHalfWhite = "import QtQuick\nimport Velmora\nRectangle { color: \"black\"\n"
                              "Rectangle { anchors.fill: parent; color: Theme.withAlpha(\"#FFFFFF\", 0.5) } }\n";

// The texts response has no FAQ entries and an empty instagram link; only the telegram and website
// links are filled.
const QByteArray kTexts =
    R"({"faq":[],"links":{"telegram":"https://t.me/velmora_bot","instagram":"","website":"https://velmora.example"}})";

// SettingsTab sits inside a mirrored, right-to-left item over a dark background. The three
// arguments are pasted into the QML as text, so selected and openPage land inside quoted strings
// without escaping.
QByteArray tabQml(bool compact, const QString& selected, const QString& openPage)
{
    return QStringLiteral(R"(
import QtQuick
import Velmora
Item {
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true
    Rectangle { anchors.fill: parent; color: "#08090B" }
    SettingsTab {
        anchors.fill: parent
        compact: %1
        selected: "%2"
        openPage: "%3"
    }
})").arg(compact ? "true" : "false", selected, openPage).toUtf8();
}

// Every pixel of the image is tested in turn, so the cost grows with width times height.
int countPixels(const QImage& image, const std::function<bool(QColor)>& match)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += match(image.pixelColor(x, y)) ? 1 : 0;
    return n;
}

// A pixel counts as mint when each channel is within 13 of 0x38, 0xF5 and 0xB0.
bool isMint(QColor c) { return qAbs(c.red() - 0x38) < 14 && qAbs(c.green() - 0xF5) < 14 && qAbs(c.blue() - 0xB0) < 14; }
// The badge's text and the card's border: strong red and green, little blue.
bool isAmber(QColor c) { return c.red() > 120 && c.green() > 0.65 * c.red() && c.green() < 0.9 * c.red() && c.blue() < 0.45 * c.red(); }
}

// Each rendering test calls signIn, which rebuilds the stub, store, vault and root so that no
// state passes from one plan to the next.
class SettingsRenderTest : public QObject
{
    Q_OBJECT
    test::TempDataDir m_dir;
    std::unique_ptr<SettingsStore> m_store;
    std::unique_ptr<TokenVault> m_vault;
    // AppRoot holds references into m_store and m_vault. Members are destroyed in reverse order of
    // declaration, so the root goes before them.
    std::unique_ptr<AppRoot> m_root;
    std::unique_ptr<test::HttpStub> m_http;

    void signIn(bool active)
    {
        // The global instance is cleared before the old root is destroyed, so nothing can reach a
        // deleted AppRoot through it.
        AppRoot::setInstance(nullptr);
        // The old root is reset before the store and vault it refers to are replaced.
        m_root.reset();
        m_http = std::make_unique<test::HttpStub>();
        // The stub answers the four endpoints the signed-in tab can call; the profile body decides
        // whether the plan is active or ended.
        m_http->respond("GET", "/api/app/me", test::StubResponse::json(200, profileJson(active)));
        m_http->respond("GET", "/api/app/texts", test::StubResponse::json(200, kTexts));
        m_http->respond("POST", "/api/app/devices", test::StubResponse::json(200, R"({"id":"d1","name":"host"})"));
        m_http->respond("GET", "/api/app/games", test::StubResponse::json(200, R"({"games":[]})"));
        // The active and ended runs use separate settings files, so one run never reads what the
        // other stored.
        m_store = std::make_unique<SettingsStore>(m_dir.file(active ? "active.json" : "ended.json"));
        m_vault = std::make_unique<TokenVault>(*m_store, platform::createDataProtection());
        // A session is stored first, so the startup values read next include it.
        m_vault->storeSession("9121234567", "tok-1");
        StartupValues values = readStartupValues(*m_store, *m_vault);
        // The backend URL from storage is replaced with the stub's address.
        values.backendUrl = m_http->baseUrl();
        m_root = std::make_unique<AppRoot>(*m_store, *m_vault, values);
        AppRoot::setInstance(m_root.get());
        // start runs only after the instance is in place.
        m_root->start();
    }

private Q_SLOTS:
    void wideAccountWithAnActivePlan()
    {
        signIn(true);
        const QImage image = test::renderQml(tabQml(false, "account", ""), QSize(1180, 740), "settings-wide-account", {}, 900);
        QVERIFY(!image.isNull());
        QVERIFY(countPixels(image, isMint) > 200);   // selected row, badge, statistic, progress
        // An active plan must draw no amber at all, because the amber badge and border belong to
        // the ended state.
        QVERIFY(countPixels(image, isAmber) == 0);
    }

    void compactAccountWithAnEndedPlan()
    {
        signIn(false);
        // Setting openPage to "account" makes the compact tab show the account section itself
        // rather than the list.
        const QImage image = test::renderQml(tabQml(true, "account", "account"), QSize(460, 900), "settings-compact-account-ended", {}, 900);
        QVERIFY(!image.isNull());
        QVERIFY(countPixels(image, isAmber) > 100); // the "تمام شده" badge and the amber border
        QVERIFY(countPixels(image, isMint) > 200);  // the renewal button
    }

    void compactList()
    {
        signIn(true);
        // With openPage empty, the compact tab shows the list of rows.
        const QImage image = test::renderQml(tabQml(true, "account", ""), QSize(460, 500), "settings-compact-list", {}, 400);
        QVERIFY(!image.isNull());
    }

    // The plan bar's track is white at 7 %: a colour given as text must keep its colour
    // when it takes an opacity.
    void colourTextsTakeTheirOpacity()
    {
        // Half-opacity white over black should land near 128 in every channel. A tolerance of 8
        // either side allows for blending and rounding, and the failure message prints the colour
        // that was found.
        const QImage image = test::renderQml(kHalfWhite, QSize(20, 20), "theme-alpha");
        QVERIFY(!image.isNull());
        const QColor c = image.pixelColor(10, 10);
        QVERIFY2(qAbs(c.red() - 128) < 8 && qAbs(c.green() - 128) < 8 && qAbs(c.blue() - 128) < 8, qPrintable(c.name()));
    }

    void wideAbout()
    {
        signIn(true);
        const QImage image = test::renderQml(tabQml(false, "about", ""), QSize(1180, 740), "settings-wide-about", {}, 900);
        QVERIFY(!image.isNull());
    }

    // A link button reached by Tab is the whole card: it keeps its size and shows its ring.
    void linkButtonsKeepTheirSizeWhenFocused()
    {
        signIn(true);
        // The callback runs against the rendered root before the image is returned, so the
        // keyboard checks happen on the live scene.
        const QImage image = test::renderQml(tabQml(false, "about", ""), QSize(1180, 740), "settings-about-link-focus", {}, 400,
                                             [](QQuickItem* root) {
            QQuickWindow* window = root->window();
            QTest::qWait(900);
            // Tab is pressed until an item inside AboutSectionView that shows the telegram label
            // takes the focus.
            QQuickItem* link = test::tabTo(*window, [](QQuickItem* item) {
                return test::within(item, "AboutSectionView") && test::says(item, QStringLiteral("تلگرام"));
            });
            QVERIFY2(link, "Tab reaches the Telegram button");
            QVERIFY(test::isA(link, "Card"));
            QVERIFY(test::focusRingShown(link));
            // A height of exactly 44 and a width above 60 show that the focused control is the
            // full card, not a shrunken inner part.
            QVERIFY(link->width() > 60 && link->height() == 44);
        });
        QVERIFY(!image.isNull());
    }

    // Rows as a screen reader meets them: one button or one check box each, with its state;
    // no hidden switch (that toggling would log the user out).
    void rowsAreOneControlEach()
    {
        signIn(true);
        const QImage image = test::renderQml(tabQml(false, "account", ""), QSize(1180, 740), "settings-rows-read", {}, 400,
                                             [](QQuickItem* root) {
            QTest::qWait(300);
            // The tree a screen reader walks: ignored items are not in it.
            QStringList found;
            // The walk records only visible CheckBox or Button nodes inside a SettingsRow, as
            // "check:" or "button:" plus the name and ":on" or ":off". It still recurses into
            // every child, recorded or not.
            const std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* a) {
                for (int i = 0; a && i < a->childCount(); ++i) {
                    QAccessibleInterface* child = a->child(i);
                    if (!child)
                        continue;
                    auto* item = qobject_cast<QQuickItem*>(child->object());
                    const QAccessible::Role role = child->role();
                    if (item && test::within(item, "SettingsRow") && !child->state().invisible
                        && (role == QAccessible::CheckBox || role == QAccessible::Button))
                        found << (role == QAccessible::CheckBox ? QStringLiteral("check:") : QStringLiteral("button:"))
                                     + child->text(QAccessible::Name)
                                     + (child->state().checked ? QStringLiteral(":on") : QStringLiteral(":off"));
                    walk(child);
                }
            };
            walk(QAccessible::queryAccessibleInterface(root->window()));
            // The expected state follows the root's current autoReconnect value, so the check
            // holds whichever value the settings give.
            const QString reconnect = QStringLiteral("check:وصل شدن دوباره‌ی خودکار:%1").arg(AppRoot::instance()->autoReconnect() ? "on" : "off");
            QVERIFY2(found.contains(reconnect), qPrintable(found.join(" | ")));
            QVERIFY2(found.contains(QStringLiteral("button:خروج از حساب:off")), qPrintable(found.join(" | ")));
            // Exactly one match for the log-out text means the row exposes no second control, such
            // as a hidden switch.
            QCOMPARE(found.filter(QStringLiteral("خروج از حساب")).size(), 1);
            QVERIFY2(found.filter(QStringLiteral("وصل شدن دوباره")).size() == 1, qPrintable(found.join(" | ")));
        });
        QVERIFY(!image.isNull());
    }

    // Compact: a row opens its section with the focus on "back"; back returns it to the row.
    void compactSectionsHandTheFocusOn()
    {
        signIn(true);
        const QImage image = test::renderQml(tabQml(true, "account", ""), QSize(460, 740), "settings-compact-keys", {}, 400,
                                             [](QQuickItem* root) {
            QQuickWindow* window = root->window();
            QTest::qWait(300);
            QQuickItem* about = test::tabTo(*window, [](QQuickItem* item) {
                return test::isA(item, "SettingsRow") && test::says(item, QStringLiteral("درباره Velmora"));
            });
            QVERIFY(about);
            // Return on the about row opens the section. After 200 ms the active focus must be a
            // shown item whose accessible name is the back text.
            QTest::keyClick(window, Qt::Key_Return);
            QTest::qWait(200);
            QQuickItem* focused = window->activeFocusItem();
            QVERIFY(focused && test::isShown(focused));
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(focused);
            QVERIFY(a);
            QCOMPARE(a->text(QAccessible::Name), QStringLiteral("برگشت"));
            // Return on the back control closes the section, and the focus must come back to the
            // same about row.
            QTest::keyClick(window, Qt::Key_Return);
            QTest::qWait(200);
            focused = window->activeFocusItem();
            QVERIFY(test::isA(focused, "SettingsRow") && test::says(focused, QStringLiteral("درباره Velmora")));
        });
        QVERIFY(!image.isNull());
    }
};

int main(int argc, char** argv)
{
    // Rendering is prepared before QGuiApplication is constructed.
    test::prepareQmlRendering();
    QGuiApplication app(argc, argv);
    SettingsRenderTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "settings_render_test.moc"
