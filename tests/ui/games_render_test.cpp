// The games screen and the catalogue pieces of the shell, rendered to PNG with covers
// served over loopback.
#include "app/app_root.h"
#include "app/settings_store.h"
#include "support/qml_render.h"
#include "support/screen_checks.h"
#include "app/token_vault.h"
#include "platform/data_protection.h"
#include "support/http_stub.h"
#include "support/temp_data_dir.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace velmora;

namespace {
// Builds an enabled game with an optional quality and an optional cover path; the catalogue below
// passes colours both with and without a leading '#'.
Game game(const QString& id, const QString& name, const QString& initial, const QString& color, bool popular,
          std::optional<GameQuality> quality, std::optional<QString> cover = std::nullopt)
{
    Game g;
    g.id = id;
    g.name = name;
    g.initial = initial;
    g.colorHex = color;
    g.popular = popular;
    g.enabled = true;
    g.quality = quality;
    g.coverPath = std::move(cover);
    return g;
}

// A magenta picture with a light band, so covers are easy to find in the render.
QByteArray coverPng()
{
    // A 128 px magenta square with a pale disc of radius 26 in the middle; the disc's green
    // channel is far above 50, so isCover counts only the magenta part.
    QImage image(128, 128, QImage::Format_ARGB32);
    image.fill(QColor(255, 0, 255));
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 230, 255));
    painter.drawEllipse(QPointF(64, 64), 26, 26);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Encoded to PNG in memory; the stub serves these same bytes for every cover it answers.
    image.save(&buffer, "PNG");
    return bytes;
}

// Visits every pixel, so counts are in physical pixels and grow with the square of the device
// pixel ratio.
int countPixels(const QImage& image, const std::function<bool(QColor)>& match)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += match(image.pixelColor(x, y)) ? 1 : 0;
    return count;
}

// Strong red and blue with almost no green: the magenta of coverPng, and not the pale disc.
bool isCover(QColor c) { return c.red() > 220 && c.green() < 50 && c.blue() > 220; }
// Within 11 of the mint colour on each channel; used to find the selected tile's check mark.
bool isMint(QColor c) { return qAbs(c.red() - 0x38) < 12 && qAbs(c.green() - 0xF5) < 12 && qAbs(c.blue() - 0xB0) < 12; }

// Fills the screen template: %1 takes the width, then %2 to %5 take compact, the selected id, the
// base URL and the search text in that order. Mirroring is on for the whole tree, so the layout
// runs right to left.
QByteArray screenQml(const QString& baseUrl, const QString& selected, const QString& search, bool compact, qreal width)
{
    return QStringLiteral(R"(
import QtQuick
import Velmora
Item {
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true
    Rectangle { anchors.fill: parent; color: "#08090B" }
    GamesScreen {
        anchors.fill: parent
        windowWidth: %1
        compact: %2
        selectedGameId: "%3"
        baseUrl: "%4"
        searchText: "%5"
    }
})").arg(width).arg(compact ? "true" : "false", selected, baseUrl, search).toUtf8();
}
}

class GamesRenderTest : public QObject
{
    Q_OBJECT
    test::TempDataDir m_dir;
    // Built in initTestCase in the order store, vault, root, since each takes a reference to the
    // one before; members are destroyed in reverse declaration order, so the root goes before the
    // vault and store it refers to.
    std::unique_ptr<SettingsStore> m_store;
    std::unique_ptr<TokenVault> m_vault;
    std::unique_ptr<AppRoot> m_root;
    std::unique_ptr<test::HttpStub> m_http;

    // Counts the stub's recorded requests whose target equals the given path exactly.
    int requestCount(const QByteArray& target) const
    {
        int n = 0;
        for (const auto& request : m_http->requests())
            n += request.target == target ? 1 : 0;
        return n;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Covers are answered only for these four names; frost points at missing.png, which gets
        // no response, and rift, mist, crimson and harbor have no cover at all.
        m_http = std::make_unique<test::HttpStub>();
        test::StubResponse png;
        png.body = coverPng();
        png.contentType = "image/png";
        for (const char* name : {"sky", "dust", "neon", "star"})
            m_http->respond("GET", QStringLiteral("/media/covers/%1.png").arg(name), png);
        m_store = std::make_unique<SettingsStore>(m_dir.file("settings.json"));
        StartupValues values;
        values.phone = QStringLiteral("9121234567");
        values.games = {
            game("sky", "Skyreach Arena", "S", "3FA7F5", true, GameQuality::great, QString("covers/sky.png")),
            game("dust", "Dust Protocol", "D", "E8A33D", true, GameQuality::great, QString("covers/dust.png")),
            game("neon", "Neon Drift", "N", "D14BD8", true, GameQuality::fair, QString("covers/neon.png")),
            game("rift", "Rift Runners", "R", "EF5350", true, GameQuality::great),
            game("star", "Starfall Legends", "SL", "#F2C94C", false, GameQuality::fair, QString("covers/star.png")),
            game("mist", "Mistwood Tactics", "MWT", "#4CAF83", false, GameQuality::poor),
            game("frost", "Frostline", "F", "7FD1F2", false, GameQuality::fair, QString("covers/missing.png")),
            game("crimson", "Crimson Circuit With A Very Long Name", "CRCT", "B71C3A", false, std::nullopt),
            game("harbor", "Harbor Siege", "H", "5C6BC0", false, GameQuality::poor),
        };
        values.gameId = QStringLiteral("dust");
        // The backend URL is the stub's base URL, so the cover paths are fetched from the stub.
        values.backendUrl = m_http->baseUrl();
        m_vault = std::make_unique<TokenVault>(*m_store, platform::createDataProtection());
        m_root = std::make_unique<AppRoot>(*m_store, *m_vault, values);
        // Published as the shared instance once fully built, before any screen is rendered in the
        // tests below.
        AppRoot::setInstance(m_root.get());
    }

    void wideWithASelection()
    {
        // The wide layout at 1180 px with dust selected and no search, so every game is shown.
        const QImage image = test::renderQml(screenQml(m_http->baseUrl(), "dust", "", false, 1180), QSize(1180, 900),
                                             "games-wide-selected", {}, 900);
        QVERIFY(!image.isNull());
        const qreal dpr = image.devicePixelRatio();
        // Four covers arrived and are drawn (48 px squares with rounded corners).
        const int coverPixels = countPixels(image, isCover);
        // Each cover is drawn as a 48 px square; scaled from 128 px the disc has a radius near
        // 9.75, leaving about 2,000 magenta pixels after the rounded corners, so 1500 per cover
        // for the four served covers, times dpr squared, is the floor.
        QVERIFY2(coverPixels > 4 * 1500 * dpr * dpr, qPrintable(QString::number(coverPixels)));
        // frost's cover is still requested even though the stub has no answer for it.
        QVERIFY(requestCount("/media/covers/missing.png") > 0);
        // The selected tile's check mark.
        QVERIFY(countPixels(image, isMint) > 200 * dpr * dpr);
    }

    void compactWithASearch()
    {
        // "  RUN " matches only Rift Runners, which is also the selected game, in the compact
        // layout at 690 px.
        const QImage image = test::renderQml(screenQml(m_http->baseUrl(), "rift", "  RUN ", true, 690), QSize(690, 740),
                                             "games-compact-search", {}, 900);
        QVERIFY(!image.isNull());
        // Only Rift Runners, which has no cover; it is the selected one.
        QCOMPARE(countPixels(image, isCover), 0);
        QVERIFY(countPixels(image, isMint) > 200);
    }

    // Arrow keys move between the tiles by where they are drawn: Left to the tile on the
    // left, Down to the one below (across sections too), and back.
    void arrowKeysMoveBetweenTiles()
    {
        // Same wide screen as above, but the callback drives the keyboard before the image is
        // taken.
        const QImage image = test::renderQml(screenQml(m_http->baseUrl(), "dust", "", false, 1180), QSize(1180, 900),
                                             "games-arrows", {}, 300, [](QQuickItem* root) {
            QQuickWindow* window = root->window();
            QTest::qWait(300);
            QList<QQuickItem*> tiles;
            // Only shown GameTile items count, in the order allItems returns them; the first is
            // taken as the top right tile under mirroring.
            for (QQuickItem* item : test::allItems(root)) {
                if (test::isA(item, "GameTile") && test::isShown(item))
                    tiles.append(item);
            }
            // At four columns, more than four tiles puts at least one tile below the first row to
            // move down into.
            QVERIFY(tiles.size() > 4);
            const auto centre = [](QQuickItem* item) { return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)); };
            // The first tile of reading order: the top right one.
            QQuickItem* start = tiles.first();
            start->forceActiveFocus(Qt::TabFocusReason);
            // Sends one key to the window, gives the scene 20 ms, and returns whichever item then
            // has active focus.
            const auto press = [&](Qt::Key key) {
                QTest::keyClick(window, key);
                QTest::qWait(20);
                return window->activeFocusItem();
            };
            QQuickItem* left = press(Qt::Key_Left);
            QVERIFY(test::isA(left, "GameTile") && left != start);
            // Same row within one pixel, and further left on screen.
            QVERIFY(qAbs(centre(left).y() - centre(start).y()) < 1 && centre(left).x() < centre(start).x());
            // Right undoes Left, landing exactly on the starting tile.
            QCOMPARE(press(Qt::Key_Right), start);
            QQuickItem* below = press(Qt::Key_Down);
            QVERIFY(test::isA(below, "GameTile") && below != start);
            // Same column within one pixel, and lower on screen.
            QVERIFY(centre(below).y() > centre(start).y() && qAbs(centre(below).x() - centre(start).x()) < 1);
            QCOMPARE(press(Qt::Key_Up), start);
            // Nothing above the first row: the focus stays.
            QCOMPARE(press(Qt::Key_Up), start);
        });
        QVERIFY(!image.isNull());
    }

    // The search's clear control hides once it has cleared the text: the focus goes back to
    // the field, never staying on a control nobody sees.
    void clearingTheSearchKeepsTheFocusInTheField()
    {
        // The search starts as "rift", so the clear control is shown; no game is selected.
        const QImage image = test::renderQml(screenQml(m_http->baseUrl(), "", "rift", false, 1180), QSize(1180, 740),
                                             "games-search-cleared", {}, 300, [](QQuickItem* root) {
            QQuickWindow* window = root->window();
            QTest::qWait(200);
            // Tabs through the window until focus lands on an Icon inside the SearchField, which
            // is the clear control.
            QQuickItem* clear = test::tabTo(*window, [](QQuickItem* item) { return test::within(item, "SearchField") && test::isA(item, "Icon"); });
            QVERIFY2(clear, "Tab reaches the clear control");
            // Return activates the focused clear control.
            QTest::keyClick(window, Qt::Key_Return);
            QTest::qWait(50);
            QVERIFY(!clear->isVisible());
            QQuickItem* focused = window->activeFocusItem();
            QVERIFY(focused && test::isShown(focused));
            QVERIFY(test::within(focused, "SearchField"));
            // Either the Qt Quick Controls class name or the QML type name passes.
            QVERIFY(test::isA(focused, "QQuickTextField") || test::isA(focused, "TextField"));
        });
        QVERIFY(!image.isNull());
    }

    void narrowAndEmptyStates()
    {
        // 459 px wide in the compact layout, with no selection and no search.
        QVERIFY(!test::renderQml(screenQml(m_http->baseUrl(), "", "", true, 459), QSize(459, 900), "games-459", {}, 900).isNull());
        // A Persian-script search that no Latin game name contains, for the no-result state; this
        // call leaves the remaining render arguments at their defaults.
        QVERIFY(!test::renderQml(screenQml(m_http->baseUrl(), "", "بازی", true, 690), QSize(690, 500), "games-no-result").isNull());
    }

    void catalogueBlocks()
    {
        // Shell pieces that show catalogue data: the unreachable banner idle and retrying, three
        // announcements (the last with an empty body), and two selected-game cards, one with its
        // cover from the stub via %1 and one with a long name, no cover, no change control and its
        // own picker.
        const QByteArray qml = QStringLiteral(R"(
import QtQuick
import Velmora
Item {
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true
    Rectangle { anchors.fill: parent; color: "#08090B" }
    Column {
        width: parent.width
        spacing: 16
        ServerUnreachableBanner {
            width: parent.width
            text: "اتصال به سرور برقرار نیست. اینترنتت را بررسی کن."
            retryText: "تلاش دوباره"
        }
        ServerUnreachableBanner {
            width: parent.width
            text: "اتصال به سرور برقرار نیست. اینترنتت را بررسی کن."
            retryText: "در حال تلاش…"
            retrying: true
        }
        Column {
            x: 24
            width: parent.width - 48
            spacing: 16
            AnnouncementList {
                width: parent.width
                announcements: [
                    { id: "a", title: "نکته", body: "برای پیدا کردن بهترین مسیر، از کارت «تست و انتخاب» استفاده کن.", color: "#5EE7FB", icon: "campaign", closeText: "بستن" },
                    { id: "b", title: "بهروزرسانی سرور استانبول", body: "سرور استانبول پنجشنبه در دسترس نیست.", color: "#FFC53D", icon: "warning_amber", closeText: "بستن" },
                    { id: "c", title: "دو بازی تازه", body: "", color: "#38F5B0", icon: "check_circle", closeText: "بستن" }
                ]
            }
            SelectedGameCard {
                width: 420
                game: ({ name: "Dust Protocol", initial: "D", color: "#E8A33D", initialColor: "#f3cc94", initialScale: 0.4, coverUrl: "%1/media/covers/dust.png" })
                canChange: true
            }
            SelectedGameCard {
                width: 420
                game: ({ name: "Crimson Circuit With A Very Long Name That Needs Two Lines", initial: "CRCT", color: "#B71C3A", initialColor: "#d98c9b", initialScale: 0.31, coverUrl: "" })
                canChange: false
                picker: Component { Text { text: "سرور: فرانکفورت ۱"; color: "#FAFAFA"; font.family: "Vazirmatn"; font.pixelSize: 14 } }
            }
        }
    }
})").arg(m_http->baseUrl()).toUtf8();
        const QImage image = test::renderQml(qml, QSize(760, 740), "catalogue-blocks", {}, 900);
        QVERIFY(!image.isNull());
        // Only the first card has a cover, so the floor is sized for a single cover rather than
        // four.
        QVERIFY(countPixels(image, isCover) > 800);
    }
};

int main(int argc, char** argv)
{
    // Render setup runs before the QGuiApplication is created.
    test::prepareQmlRendering();
    QGuiApplication app(argc, argv);
    GamesRenderTest test;
    // Runs the private slots in declaration order, with initTestCase first.
    return QTest::qExec(&test, argc, argv);
}
#include "games_render_test.moc"
