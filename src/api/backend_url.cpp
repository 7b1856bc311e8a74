/*
 * Decides whether a backend base URL may be used and normalises it. refusal() gives the message
 * rejecting a URL, checked() throws that message or returns the URL without trailing slashes, and
 * fromEnvironment() passes it the environment setting or the production URL.
 */
#include "api/backend_url.h"

#include <QHostAddress>
#include <QUrl>

namespace velmora {

namespace {
bool isLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}
}

std::optional<QString> BackendUrl::refusal(const QString& url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    const QString lead = QStringLiteral("نشانی سرور «") + url + QStringLiteral("» پذیرفته نیست: ");
    if (!parsed.isValid() || parsed.host().isEmpty())
        return lead + QStringLiteral("نشانی درستی نیست.");
    if (scheme == QLatin1String("https"))
        return std::nullopt;
    if (scheme == QLatin1String("http") && isLoopbackHost(parsed.host()))
        return std::nullopt;
    return lead + QStringLiteral("فقط https پذیرفته است (و http فقط به همین کامپیوتر).");
}

QString BackendUrl::checked(const QString& url)
{
    if (const auto message = refusal(url))
        throw BackendUrlRefused(*message);
    QString out = url;
    while (out.endsWith(QLatin1Char('/')))
        out.chop(1);
    return out;
}

QString BackendUrl::fromEnvironment()
{
    // An unset or blank variable falls back to the production URL, which still goes through the
    // same check.
    const QString given = qEnvironmentVariable(kVariable).trimmed();
    return checked(given.isEmpty() ? kProduction : given);
}

}
