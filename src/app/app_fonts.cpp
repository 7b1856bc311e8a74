#include "app/app_fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcFonts, "velmora.ui")

namespace velmora {

void loadApplicationFonts()
{
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    const char* files[] = {
        ":/assets/fonts/vazirmatn/Vazirmatn-Regular.ttf",
        ":/assets/fonts/vazirmatn/Vazirmatn-Medium.ttf",
        ":/assets/fonts/vazirmatn/Vazirmatn-SemiBold.ttf",
        ":/assets/fonts/vazirmatn/Vazirmatn-Bold.ttf",
        ":/assets/fonts/material-icons/material-icons-outlined.ttf",
        ":/assets/fonts/material-icons/material-icons-round.ttf",
    };
    for (const char* file : files) {
        if (QFontDatabase::addApplicationFont(QString::fromLatin1(file)) < 0)
            qCWarning(lcFonts) << "font not loaded:" << file;
    }
    QFont font(QStringLiteral("Vazirmatn"));
    font.setPixelSize(14);
    QGuiApplication::setFont(font);
}

}
