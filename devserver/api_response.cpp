/*
 * Builds ApiResponse values: JSON bodies, the shared error shape, an empty 204 and raw bytes with
 * any content type.
 */
#include "api_response.h"

#include <QJsonDocument>

namespace velmora::devserver {

ApiResponse ApiResponse::json(const QJsonObject& object, int status)
{
    ApiResponse response;
    response.status = status;
    // Compact output keeps bodies small; the content type stays the struct's JSON default.
    response.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return response;
}

ApiResponse ApiResponse::error(int status, const QString& code, const QString& message,
                               const QMap<QString, QString>& fields)
{
    QJsonObject fieldObject;
    // Each field error becomes a string member; with no fields the object is still written, as {}.
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        fieldObject.insert(it.key(), it.value());
    QJsonObject object;
    object.insert(QStringLiteral("code"), code);
    object.insert(QStringLiteral("message"), message);
    object.insert(QStringLiteral("fields"), fieldObject);
    return json(object, status);
}

ApiResponse ApiResponse::noContent()
{
    ApiResponse response;
    response.status = 204;
    // A 204 carries no body, so its default JSON content type is cleared.
    response.contentType.clear();
    return response;
}

ApiResponse ApiResponse::raw(int status, const QByteArray& contentType, const QByteArray& body)
{
    ApiResponse response;
    response.status = status;
    response.contentType = contentType;
    response.body = body;
    return response;
}

}
