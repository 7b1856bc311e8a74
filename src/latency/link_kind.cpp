#include "latency/link_kind.h"

#include <QStringList>

namespace velmora {

namespace {

bool containsAny(const QString& text, const QStringList& words)
{
    for (const QString& word : words) {
        if (text.contains(word))
            return true;
    }
    return false;
}

}

LinkKind classifyLink(QString description, QString mediaType, QString adapterName)
{
    // Drivers report the media type reliably; names are often left as the vendor's default
    // ("Ethernet 2" for a Wi-Fi card), so they only count when the media type says nothing.
    const QString media = mediaType.toLower();
    if (media.contains(QStringLiteral("802.11")) || media.contains(QStringLiteral("wireless")))
        return LinkKind::wifi;
    if (media.contains(QStringLiteral("802.3")))
        return LinkKind::cable;

    const QString names = (adapterName + QLatin1Char(' ') + description).toLower();
    static const QStringList wifiWords{QStringLiteral("wi-fi"), QStringLiteral("wifi"), QStringLiteral("wireless"),
                                       QStringLiteral("wlan"), QStringLiteral("802.11")};
    static const QStringList cableWords{QStringLiteral("ethernet"), QStringLiteral("gbe")};
    if (containsAny(names, wifiWords))
        return LinkKind::wifi;
    if (containsAny(names, cableWords))
        return LinkKind::cable;
    return LinkKind::other;
}

}
