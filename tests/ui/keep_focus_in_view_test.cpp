// A scrolled page follows the keyboard: the control Tab or Shift+Tab reaches is scrolled
// into view, and nothing moves while focus stays outside the page.
#include "support/qml_render.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace velmora;

// Each test gets a fresh engine, window and QML scene from init, and cleanup tears them down.
class KeepFocusInViewTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_view;
    std::unique_ptr<QQuickItem> m_root;
    // Non-owning pointer to the Flickable, found by its objectName once the scene exists.
    QQuickItem* m_flick = nullptr;

    // Whether the focused control lies wholly inside the page's visible part.
    bool focusedInView() const
    {
        // With no focused item, the control counts as out of view.
        QQuickItem* focused = m_view->activeFocusItem();
        if (!focused)
            return false;
        // The control's own rectangle is mapped into the Flickable, whose visible part runs from 0
        // to its height whatever contentY is. For example, row 5 starts at content y 300; with
        // contentY 160 it maps to 140…200, which fits in 200.
        const QRectF box = focused->mapRectToItem(m_flick, QRectF(0, 0, focused->width(), focused->height()));
        return box.top() >= 0 && box.bottom() <= m_flick->height();
    }

private Q_SLOTS:
    void init()
    {
        m_engine = std::make_unique<QQmlEngine>();
        // Lets the scene's Velmora import resolve from the resources.
        m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(m_engine.get());
        // Twelve controls of 60 px on a page 200 px high, under one control outside it.
        component.setData(R"(
import QtQuick
import Velmora
Item {
    width: 300; height: 260
    Rectangle { objectName: "outside"; width: 300; height: 40; activeFocusOnTab: true }
    Flickable {
        id: page
        objectName: "page"
        y: 50; width: 300; height: 200
        contentHeight: column.height
        clip: true
        KeepFocusInView { flickable: page }
        Column {
            id: column
            Repeater {
                model: 12
                Rectangle { objectName: "row" + index; width: 300; height: 60; activeFocusOnTab: true }
            }
        }
    }
})", QUrl(QStringLiteral("qrc:/velmora_test/keep_focus.qml")));
        // A null root fails the test with the component's errors.
        m_root.reset(qobject_cast<QQuickItem*>(component.create()));
        QVERIFY2(m_root, qPrintable(component.errorString()));
        m_view = std::make_unique<QQuickWindow>();
        m_view->resize(300, 260);
        // Hosting the scene in the window's content item lets the window's key clicks reach its
        // controls.
        m_root->setParentItem(m_view->contentItem());
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        m_flick = m_root->findChild<QQuickItem*>("page");
        QVERIFY(m_flick);
    }

    void cleanup()
    {
        // The scene goes first, then the window that hosts it, and the engine that created the
        // objects goes last.
        m_root.reset();
        m_view.reset();
        m_engine.reset();
    }

    void tabAndBackTabKeepTheControlInView()
    {
        // Starting on the control outside the page makes the first Tab land on row0 while the page
        // is unscrolled.
        m_root->findChild<QQuickItem*>("outside")->forceActiveFocus();
        QCOMPARE(m_flick->property("contentY").toReal(), 0.0);
        for (int row = 0; row < 12; ++row) {
            QTest::keyClick(m_view.get(), Qt::Key_Tab);
            QCOMPARE(m_view->activeFocusItem()->objectName(), QStringLiteral("row%1").arg(row));
            QVERIFY2(focusedInView(), qPrintable(QStringLiteral("row %1 out of view").arg(row)));
        }
        // The content is 12 × 60 = 720 px in a 200 px page, so row11 (660…720) needs contentY 520,
        // the furthest the page scrolls.
        QVERIFY(m_flick->property("contentY").toReal() > 500);
        // Back-tabbing walks from row10 down to row0, which sits at content y 0, so the page must
        // return to the top.
        for (int row = 10; row >= 0; --row) {
            QTest::keyClick(m_view.get(), Qt::Key_Backtab, Qt::ShiftModifier);
            QVERIFY2(focusedInView(), qPrintable(QStringLiteral("row %1 out of view").arg(row)));
        }
        QCOMPARE(m_flick->property("contentY").toReal(), 0.0);
    }

    void focusOutsideLeavesThePageAlone()
    {
        // The page is scrolled by hand first; moving focus outside must leave that offset as it
        // is.
        m_flick->setProperty("contentY", 120);
        m_root->findChild<QQuickItem*>("outside")->forceActiveFocus();
        QCOMPARE(m_flick->property("contentY").toReal(), 120.0);
    }
};

int main(int argc, char** argv)
{
    // A hand-written main lets this preparation run before the application object is built.
    test::prepareQmlRendering();
    QGuiApplication app(argc, argv);
    KeepFocusInViewTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "keep_focus_in_view_test.moc"
