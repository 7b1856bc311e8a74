#pragma once
#include <QImage>
#include <QSize>
#include <QString>
#include <QVariantMap>
#include <functional>

class QQmlEngine;
class QQuickItem;

namespace velmora::test {

// Renders QML source (which may import Velmora) at the given window size with the
// software renderer and saves it as <VELMORA_SCREENSHOT_DIR>/<pngName>.png.
// Returns the picture, or a null image when the QML could not be created.
// `prepare` runs on the created item before it settles (to drive a model into a state).
// The running test fails on any QML warning (binding loops included) and on what a person
// would see wrong once the screen settled (see screenProblems): call from a test function.
QImage renderQml(const QByteArray& qmlSource, QSize size, const QString& pngName,
                 const QVariantMap& properties = {}, int settleMs = 400,
                 const std::function<void(QQuickItem*)>& prepare = {});

// From now until the end of the running test function, any QML warning fails it.
void failOnQmlWarnings();

// Call once before the QGuiApplication exists (software rendering, offscreen, fonts).
void prepareQmlRendering();

}
