#include "app/toolkit_settings.h"

#include "app/app_fonts.h"
#include "platform/graphics_hardware.h"

#include <QGuiApplication>
#include <QLocale>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSGRendererInterface>

namespace velmora {

namespace {

// With no graphics processor, OpenGL or Direct3D is a software rasteriser emulating one:
// every frame is drawn whole and every material's shader is compiled to machine code, for
// twice the memory. Qt Quick's own software renderer draws only what changed. A renderer
// the user chose through the toolkit's variables stays.
void chooseRenderer()
{
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QSG_RHI_BACKEND"))
        return;
    if (!platform::hasGraphicsHardware())
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

}

void applyToolkitSettings()
{
    QGuiApplication::setApplicationName(QStringLiteral("Velmora"));
    QGuiApplication::setApplicationVersion(QStringLiteral(VELMORA_VERSION));
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    QLocale::setDefault(QLocale(QLocale::Persian, QLocale::Iran));
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    loadApplicationFonts();
    chooseRenderer();
}

}
