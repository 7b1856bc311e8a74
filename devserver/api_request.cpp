/*
 * Extracts two values from request headers: the token after a case-insensitive "Bearer " scheme,
 * and the lower-cased content-type without parameters.
 */
#include "api_request.h"

namespace velmora::devserver {

QString ApiRequest::bearerToken() const
{
    const QByteArray value = header("authorization").trimmed();
    static const QByteArray prefix = "bearer ";
    // A value of just "Bearer" fails the size test and yields empty text.
    if (value.size() <= prefix.size() || value.left(prefix.size()).toLower() != prefix)
        return {};
    return QString::fromLatin1(value.mid(prefix.size()).trimmed());
}

QString ApiRequest::mediaType() const
{
    const QByteArray value = header("content-type");
    const qsizetype semicolon = value.indexOf(';');
    return QString::fromLatin1(semicolon < 0 ? value : value.left(semicolon)).trimmed().toLower();
}

}
