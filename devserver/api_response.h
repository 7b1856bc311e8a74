#pragma once
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

namespace velmora::devserver {

// One answer of the development backend, before it is written to the socket.
struct ApiResponse {
    int status = 200;
    QByteArray contentType = "application/json; charset=utf-8";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;

    static ApiResponse json(const QJsonObject& object, int status = 200);
    // The backend's error body: {"code", "message", "fields"}; fields is always an object.
    static ApiResponse error(int status, const QString& code, const QString& message,
                             const QMap<QString, QString>& fields = {});
    static ApiResponse noContent();
    static ApiResponse raw(int status, const QByteArray& contentType, const QByteArray& body);
};

}
