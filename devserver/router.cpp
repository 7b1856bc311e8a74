/*
 * Routes are tried in the order they were added; the first whose pattern and method both match
 * handles the request. Routes whose pattern fits but whose method differs collect their methods
 * for the 405 Allow header.
 */
#include "router.h"

#include "api_failure.h"

#include <QUrl>

namespace velmora::devserver {

namespace {
QStringList splitPath(const QString& path)
{
    // "/api/x" splits into "", "api", "x" and the leading empty part is dropped. A trailing slash
    // leaves an empty last segment, so "/api/x/" does not match "/api/x".
    QStringList segments = path.split(QLatin1Char('/'));
    if (!segments.isEmpty() && segments.first().isEmpty())
        segments.removeFirst();
    return segments;
}
}

void Router::add(const QString& method, const QString& pattern, RouteHandler handler)
{
    m_routes.push_back(Route{method, splitPath(pattern), std::move(handler)});
}

bool Router::matches(const Route& route, const QStringList& segments, RouteParams* params)
{
    const bool rest = !route.segments.isEmpty() && route.segments.last() == QLatin1String("**");
    if (rest ? segments.size() < route.segments.size() : route.segments.size() != segments.size())
        return false;
    RouteParams captured;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        if (rest && i == route.segments.size() - 1) {
            QStringList tail;
            for (qsizetype j = i; j < segments.size(); ++j) {
                const QString value = QUrl::fromPercentEncoding(segments[j].toUtf8());
                // An empty segment, as from "//" in a path, rejects the match instead of capturing
                // an empty value.
                if (value.isEmpty())
                    return false;
                tail.append(value);
            }
            captured.append(tail.join(QLatin1Char('/')));
            break;
        }
        if (route.segments[i] == QLatin1String("{}")) {
            const QString value = QUrl::fromPercentEncoding(segments[i].toUtf8());
            if (value.isEmpty())
                return false;
            captured.append(value);
        } else if (route.segments[i] != segments[i]) {
            return false;
        }
    }
    // Params are written only on a full match.
    if (params)
        *params = captured;
    return true;
}

Reply Router::dispatch(const ApiRequest& request) const
{
    const QStringList segments = splitPath(request.path);
    QStringList allowed;
    for (const Route& route : m_routes) {
        RouteParams params;
        if (!matches(route, segments, &params))
            continue;
        // The first match wins, so an earlier route shadows a later one with the same pattern and
        // method.
        if (route.method == request.method)
            return route.handler(request, params);
        if (!allowed.contains(route.method))
            allowed.append(route.method);
    }
    if (allowed.isEmpty())
        throw ApiFailure::notFound(QStringLiteral("این نشانی روی سرور نیست."));
    throw ApiFailure(405, QStringLiteral("method_not_allowed"),
                     QStringLiteral("این نشانی با این روش درخواست کار نمیکند."))
        .withHeader("Allow", allowed.join(QStringLiteral(", ")).toLatin1());
}

}
