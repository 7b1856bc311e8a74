#include "app/app_fonts.h"

#include <QByteArray>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QResource>

Q_LOGGING_CATEGORY(lcFonts, "velmora.ui")

namespace velmora {

namespace {

// A font registered by its resource path is read into memory twice (once by the font
// database, once per face the text engine opens); registered from the resource's own bytes,
// both use the copy already mapped with the program.
QByteArray resourceBytes(const QString& path)
{
    const QResource resource(path);
    if (!resource.isValid())
        return {};
    if (resource.compressionAlgorithm() != QResource::NoCompression)
        return resource.uncompressedData();
    return QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), resource.size());
}

}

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
        const QByteArray bytes = resourceBytes(QString::fromLatin1(file));
        if (bytes.isEmpty() || QFontDatabase::addApplicationFontFromData(bytes) < 0)
            qCWarning(lcFonts) << "font not loaded:" << file;
    }
    QFont font(QStringLiteral("Vazirmatn"));
    font.setPixelSize(14);
    QGuiApplication::setFont(font);
}

}
