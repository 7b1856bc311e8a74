#include "app/toolkit_settings.h"

#include "app/app_fonts.h"

#include <QGuiApplication>
#include <QLocale>
#include <QQuickStyle>

namespace velmora {

void applyToolkitSettings()
{
    QGuiApplication::setApplicationName(QStringLiteral("Velmora"));
    QGuiApplication::setApplicationVersion(QStringLiteral(VELMORA_VERSION));
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    QLocale::setDefault(QLocale(QLocale::Persian, QLocale::Iran));
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    loadApplicationFonts();
}

}
