// The orb as a control: which inputs tap it, and what it tells a screen reader.
#include "support/qml_render.h"
#include "app/app_fonts.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QTest>

using namespace velmora;

class ConnectOrbInputTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<QQmlEngine> m_engine;
    // The view and root are torn down in cleanup, root first, so each test builds a fresh orb.
    std::unique_ptr<QQuickWindow> m_view;
    std::unique_ptr<QQuickItem> m_root;
    QQuickItem* m_orb = nullptr;

    // Reads the counter that the QML root's onTapped handler increments.
    int taps() const { return m_root->property("taps").toInt(); }

private Q_SLOTS:
    void init()
    {
        m_engine = std::make_unique<QQmlEngine>();
        m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(m_engine.get());
        // The orb is 240 wide at 30,30 inside a mirrored root, so its circle has its centre at
        // 150,150 in the window and a radius of 120.
        component.setData(R"(
import QtQuick
import Velmora
Item {
    width: 300; height: 300
    property int taps: 0
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true
    ConnectOrb { objectName: "orb"; x: 30; y: 30; size: 240; tappable: true; onTapped: parent.taps++ }
})", QUrl(QStringLiteral("qrc:/velmora_test/orb_input.qml")));
        // The root takes ownership of the created object; a null result means the QML failed, and
        // the component's error text is reported.
        m_root.reset(qobject_cast<QQuickItem*>(component.create()));
        QVERIFY2(m_root, qPrintable(component.errorString()));
        m_view = std::make_unique<QQuickWindow>();
        m_view->setColor(QColor(0x08, 0x09, 0x0B));
        m_view->resize(300, 300);
        m_root->setParentItem(m_view->contentItem());
        m_view->show();
        // Waits for exposure so that the synthetic key and mouse events below reach the scene.
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        // Found by its objectName, which is set in the inline QML.
        m_orb = m_root->findChild<QQuickItem*>("orb");
        QVERIFY(m_orb);
    }

    // The root item goes before its window, and the engine that created it goes last.
    void cleanup()
    {
        m_root.reset();
        m_view.reset();
        m_engine.reset();
    }

    void keysAndClicksTap_data()
    {
        QTest::addColumn<bool>("tappable");
        QTest::addColumn<int>("taps");
        // When tappable, the three keys plus the two clicks inside the circle give 5.
        QTest::newRow("with a handler") << true << 5;
        QTest::newRow("without a handler") << false << 0;
    }

    // Enter, the keypad's Enter, Space and a click inside the circle tap it; a click in the
    // square's corner, outside the circle, does not.
    void keysAndClicksTap()
    {
        QFETCH(bool, tappable);
        QFETCH(int, taps);
        m_orb->setProperty("tappable", tappable);
        // Key clicks go to the active focus item, so the orb must hold focus first.
        m_orb->forceActiveFocus();
        QTest::keyClick(m_view.get(), Qt::Key_Return);
        QTest::keyClick(m_view.get(), Qt::Key_Enter, Qt::KeypadModifier);
        QTest::keyClick(m_view.get(), Qt::Key_Space);
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, QPoint(150, 150));
        // 110 px straight up from the centre, still within the 120 px radius.
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, QPoint(150, 40));
        // About 161 px from the centre, in the square's corner outside the circle.
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, QPoint(36, 36));
        QCOMPARE(this->taps(), taps);
        // An orb that cannot be tapped leaves the tab order once focus has moved on.
        m_orb->setFocus(false);
        QCOMPARE(m_orb->activeFocusOnTab(), tappable);
    }

    void pointerAndAccessibleName()
    {
        // 120,120 in orb coordinates is its centre; if no child is there, the arrow cursor stands
        // in and the check fails.
        QCOMPARE(m_orb->childAt(120, 120) ? m_orb->childAt(120, 120)->cursor().shape() : Qt::ArrowCursor, Qt::PointingHandCursor);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(m_orb);
        QVERIFY(accessible);
        QCOMPARE(accessible->role(), QAccessible::Button);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("روشن کردن اتصال"));

        m_orb->setProperty("tappable", false);
        // Turning tappable off changes the name at once, through the same accessible interface.
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("روشن کردن اتصال، فعلاً در دسترس نیست"));
        m_orb->setProperty("orbState", 2);
        m_orb->setProperty("latency", 42);
        m_orb->setProperty("jitter", 3);
        m_orb->setProperty("historyEmpty", false);
        // State 2 with a latency shows a reading, so the name speaks latency, jitter and quality
        // instead of an action.
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("تأخیر ۴۲ میلیثانیه، جیتر ۳ میلیثانیه، کیفیت خوب"));
        // A reading is not a control, so the orb stops reporting the button role.
        QVERIFY(accessible->role() != QAccessible::Button);
    }
};

int main(int argc, char** argv)
{
    // Rendering set-up runs before the QGuiApplication exists, and the app fonts are loaded once
    // it does, before any slot runs.
    test::prepareQmlRendering();
    QGuiApplication app(argc, argv);
    loadApplicationFonts();
    ConnectOrbInputTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "connect_orb_input_test.moc"
