/*
 * Renders QML source in a shown window with the software scene graph. The current test fails on
 * QML warnings or on problems reported by screenProblems(), and the grabbed image is saved as a
 * PNG. prepareQmlRendering() sets the graphics API and alpha buffer, so it has to run before the
 * first window is created.
 */
#include "support/qml_render.h"

#include "support/screen_checks.h"

#include "app/app_fonts.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSGRendererInterface>
#include <QTest>

namespace velmora::test {

void prepareQmlRendering()
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QQuickWindow::setDefaultAlphaBuffer(true);
}

void failOnQmlWarnings()
{
    // QML's own warnings name a .qml file or say what went wrong in a binding.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("\\.qml|Binding loop|TypeError|ReferenceError|QML ")));
}

QImage renderQml(const QByteArray& qmlSource, QSize size, const QString& pngName,
                 const QVariantMap& properties, int settleMs, const std::function<void(QQuickItem*)>& prepare)
{
    loadApplicationFonts();
    failOnQmlWarnings();
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    // The URL names the component after pngName, so its warnings and errors point at
    // "<pngName>.qml" and match the ".qml" warning pattern.
    component.setData(qmlSource, QUrl(QStringLiteral("qrc:/velmora_test/") + pngName + QStringLiteral(".qml")));
    if (component.isError()) {
        qWarning().noquote() << component.errorString();
        return {};
    }
    QQuickWindow window;
    window.setColor(QColor(0x08, 0x09, 0x0B));
    window.resize(size);
    // Initial properties are set before bindings first evaluate, so the snippet sees them from the
    // start.
    QObject* object = component.createWithInitialProperties(properties);
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item) {
        qWarning().noquote() << component.errorString();
        delete object;
        return {};
    }
    // The item is sized to the window, so content laid out from its parent covers the whole grab.
    item->setParentItem(window.contentItem());
    item->setSize(size);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return {};
    if (prepare)
        prepare(item);
    QTest::qWait(settleMs); // let animations settle
    // The image is grabbed before the checks run, so it is still saved and returned when the
    // checks fail.
    QImage image = window.grabWindow();
    const QStringList problems = screenProblems(window.contentItem(), size);
    if (!problems.isEmpty())
        QTest::qFail(qPrintable(pngName + QStringLiteral(": ") + problems.join(QStringLiteral("; "))), __FILE__, __LINE__);
    // Screenshots go to VELMORA_SCREENSHOT_DIR, or to the temp folder if that is unset; each run
    // overwrites the file of the same pngName.
    const QString dir = qEnvironmentVariable("VELMORA_SCREENSHOT_DIR", QDir::tempPath());
    QDir().mkpath(dir);
    image.save(dir + QLatin1Char('/') + pngName + QStringLiteral(".png"));
    // The item is deleted by hand before the window and the engine go out of scope.
    delete item;
    return image;
}

}
