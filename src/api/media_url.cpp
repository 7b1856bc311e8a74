/*
 * Builds the fetch address of a message's attachment from the base, "/media/" and the stored path,
 * adding the token as the t query value only when the message carries one.
 */
#include "api/media_url.h"

#include <QUrl>

namespace velmora {

std::optional<QString> mediaUrl(const SupportMessage& message, const QString& baseUrl)
{
    if (!message.attachmentPath)
        return std::nullopt;
    QString base = baseUrl;
    // Every trailing slash is removed, so a base "b//" with path "x.png" gives "b/media/x.png"
    // rather than a doubled slash.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    QString url = base + QStringLiteral("/media/") + *message.attachmentPath;
    if (message.attachmentToken)
        url += QStringLiteral("?t=") + QString::fromLatin1(QUrl::toPercentEncoding(*message.attachmentToken));
    return url;
}

}
