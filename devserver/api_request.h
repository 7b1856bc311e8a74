#pragma once
#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QString>
#include <QUrlQuery>

namespace velmora::devserver {

// What a handler sees of one HTTP request.
struct ApiRequest {
    QString method;            // "GET", "POST", …; "UNKNOWN" for a method the parser does not know
    QString path;              // the path as sent (percent-encoded), without the query
    QUrlQuery query;
    QHash<QByteArray, QByteArray> headers;   // names in lower case
    QByteArray body;
    QHostAddress remote;

    QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
    // The token of an "authorization: Bearer …" header, or empty text.
    QString bearerToken() const;
    // The media type of the content-type header, lower case, without parameters.
    QString mediaType() const;
};

}
