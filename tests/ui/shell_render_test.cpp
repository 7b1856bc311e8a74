/*
 * Renders the main shell and the login screen under a mirrored, right-to-left root at several
 * window sizes and saves each image. Layout is judged by measuring the share of bright pixels in
 * screen strips: in the wide window the rail must be on the right and the left edge dark, and a
 * bottom bar must appear at 699 pixels wide but not at 700. The AppRoot gets a phone, a game and a
 * backend address set by hand, and start is never called.
 */
#include "app/app_root.h"
#include "app/main_shell_state.h"
#include "app/settings_store.h"
#include "app/token_vault.h"
#include "platform/data_protection.h"
#include "support/qml_render.h"
#include "support/temp_data_dir.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QTest>

using namespace velmora;

namespace {
// Mirrors the application's root: right to left, shell or login chosen by the gate.
const QByteArray kShell = R"(
import QtQuick
import Velmora
Item {
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true
    MainShell { anchors.fill: parent }
})";
const QByteArray kLogin = R"(
import QtQuick
import Velmora
Item {
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true
    LoginScreen { anchors.fill: parent }
})";

// Share of pixels in a column strip that differ from the page background.
double inkInStrip(const QImage& image, int x0, int x1, int y0, int y1)
{
    // A pixel counts as ink when its grey value is above 60. For example, an 80 by 300 strip has
    // 24000 pixels, so a share above 0.01 needs more than 240 of them. An empty strip returns 0
    // instead of dividing by zero.
    int ink = 0, total = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++total)
            if (qGray(image.pixel(x, y)) > 60)
                ++ink;
    return total ? double(ink) / total : 0;
}
}

class ShellRenderTest : public QObject
{
    Q_OBJECT
    test::TempDataDir m_dir;
    std::unique_ptr<SettingsStore> m_store;
    std::unique_ptr<TokenVault> m_vault;
    std::unique_ptr<AppRoot> m_root;

private Q_SLOTS:
    void initTestCase()
    {
        m_store = std::make_unique<SettingsStore>(m_dir.file("settings.json"));
        // The values are set by hand instead of read from storage, so the shell gets a phone and
        // game "g1" without any sign-in.
        StartupValues values;
        values.phone = QString("9121234567");
        values.gameId = QString("g1");
        values.backendUrl = "http://127.0.0.1:9";
        m_vault = std::make_unique<TokenVault>(*m_store, platform::createDataProtection());
        m_root = std::make_unique<AppRoot>(*m_store, *m_vault, values);
        AppRoot::setInstance(m_root.get());
    }

    void wideLayoutHasTheRailAtTheStartEdge()
    {
        const QImage image = test::renderQml(kShell, QSize(1180, 740), "shell-wide");
        QVERIFY(!image.isNull());
        const qreal dpr = image.devicePixelRatio();
        const int w = image.width();
        // The rail (with its labels) sits on the right in a right-to-left layout.
        QVERIFY(inkInStrip(image, int(w - 80 * dpr), w, int(100 * dpr), int(400 * dpr)) > 0.01);
        QVERIFY(inkInStrip(image, 0, int(80 * dpr), int(100 * dpr), int(400 * dpr)) < 0.005);
    }

    void compactLayoutHasTheBottomBar()
    {
        const QImage image = test::renderQml(kShell, QSize(699, 740), "shell-compact");
        QVERIFY(!image.isNull());
        const qreal dpr = image.devicePixelRatio();
        // A bottom bar must ink the lowest 50 logical pixels at width 699 and be absent at 700,
        // which puts the switch between the two widths.
        QVERIFY(inkInStrip(image, 0, image.width(), int(image.height() - 50 * dpr), image.height()) > 0.01);
        const QImage wide = test::renderQml(kShell, QSize(700, 740), "shell-700");
        QVERIFY(inkInStrip(wide, 0, wide.width(), int(wide.height() - 50 * dpr), wide.height()) < 0.005);
    }

    // The smallest window the program allows: every text still inside it, right to left.
    void smallestWindow()
    {
        // Only a successful render is checked here.
        QVERIFY(!test::renderQml(kShell, QSize(920, 720), "shell-920").isNull());
        QVERIFY(!test::renderQml(kLogin, QSize(920, 720), "login-920").isNull());
    }

    void loginFrame()
    {
        const QImage image = test::renderQml(kLogin, QSize(1180, 740), "login-frame");
        QVERIFY(!image.isNull());
    }
};

int main(int argc, char** argv)
{
    test::prepareQmlRendering();
    QGuiApplication app(argc, argv);
    ShellRenderTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "shell_render_test.moc"
