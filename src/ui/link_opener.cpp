/*
 * Opens a link in the browser only after a strict parse finds a host and an http or https scheme.
 * Any exception from the opener is reported as false.
 */
#include "ui/link_opener.h"

#include <QDesktopServices>
#include <QUrl>

namespace velmora {

bool openExternalLink(const QString& url)
{
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || parsed.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    try {
        return QDesktopServices::openUrl(parsed);
    } catch (...) {
        return false;
    }
}

}
